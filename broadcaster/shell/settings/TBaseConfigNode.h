#pragma once

#include "broadcaster/shell/settings/TConfigNode.h"

#include <memory>

namespace kelvo {

// A page with a frame of its own, which lives from the page's first
// showing until the end of the edit.
class TBaseConfigNode : public TConfigNode
{
public:
    explicit TBaseConfigNode(QString caption = QStringLiteral("No caption specified!"));

    QString GetCaption() const override { return m_caption; }
    bool GetFlag() const override { return m_flag; }
    IConfigFrame& GetFrame() override;
    bool CanClose() override { return true; }
    void BeginEdit() override;
    void EndEdit() override;
    void LoadFrame() override;
    void SaveFrame() override;

    bool HasFrame() const { return m_frame != nullptr; }

protected:
    virtual std::unique_ptr<IConfigFrame> CreateFrame() = 0;

private:
    QString m_caption;
    bool m_flag = false;
    std::unique_ptr<IConfigFrame> m_frame;
};

} // namespace kelvo
