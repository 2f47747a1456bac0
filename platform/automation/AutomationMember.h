#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>

namespace kelvo {

// One member of an automation object. Handlers run on the main thread and
// report failures by throwing kelvo::Error; the text becomes the call's error.
struct AutomationMethod
{
    QString name;
    QString inSignature;  // D-Bus signature of the arguments, e.g. "s" or "ss"
    QString outSignature; // empty for none
    std::function<QVariantList(const QVariantList& args)> call;
};

struct AutomationProperty
{
    QString name;
    QString signature; // "b", "i" or "s"
    std::function<QVariant()> get;
    std::function<void(const QVariant&)> set; // empty: read-only
};

} // namespace kelvo
