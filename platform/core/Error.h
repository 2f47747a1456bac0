#pragma once

#include <QString>
#include <stdexcept>

namespace kelvo {

// Carries the text the user sees; callers that need to branch get a subclass.
class Error : public std::runtime_error
{
public:
    explicit Error(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString& text() const noexcept { return m_text; }

private:
    QString m_text;
};

} // namespace kelvo
