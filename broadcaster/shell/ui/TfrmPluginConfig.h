#pragma once

#include "broadcaster/model/IConfigDoc.h"

#include <QFrame>

namespace kelvo {

// The base of every plug-in settings page: fills its controls from a
// section and writes them back.
class TfrmPluginConfig : public QFrame
{
    Q_OBJECT
public:
    static constexpr unsigned kBackground = 0xDBEAEE; // as 0xBBGGRR

    explicit TfrmPluginConfig(QWidget* parent = nullptr);

    QString caption() const { return m_caption; }
    void setCaption(const QString& caption) { m_caption = caption; }

    virtual void Load(IConfigDoc& section);
    virtual void Save(IConfigDoc& section);
    // Asked before the host dialog closes, for OK and Cancel alike.
    virtual bool CanClose();

private:
    QString m_caption;
};

} // namespace kelvo
