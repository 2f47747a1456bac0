#pragma once

#include "broadcaster/model/IConfigDoc.h"

#include <QFrame>

namespace kelvo {

// The base of every settings frame of an encoder or relay kind. Its size
// when made is its designed size, from which the host dialog sizes itself.
class TfrmPluginConfig : public QFrame
{
    Q_OBJECT
public:
    static constexpr const char* kBackground = "#eeeadb";

    explicit TfrmPluginConfig(QWidget* parent = nullptr);

    const QString& captionText() const { return m_captionText; }
    void setCaptionText(const QString& caption) { m_captionText = caption; }
    QSize designedSize() const { return m_designedSize; }

    // Descendants call these first.
    virtual void Load(IConfigDoc& section);
    virtual void Save(IConfigDoc& section);
    // Asked before the host dialog closes, for OK and Cancel alike.
    virtual bool CanClose() { return true; }

protected:
    void setDesignedSize(QSize size);

private:
    QString m_captionText;
    QSize m_designedSize{320, 240};
};

} // namespace kelvo
