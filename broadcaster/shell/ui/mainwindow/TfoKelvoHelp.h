#pragma once

#include "broadcaster/shell/ui/common/TfoBaseKelvoSkinSize.h"

class QTextBrowser;

namespace kelvo {

// The help file shown in a window of its own. Only the file and its own
// anchors are shown: nothing is fetched from the network.
class TfoKelvoHelp final : public TfoBaseKelvoSkinSize
{
    Q_OBJECT
public:
    TfoKelvoHelp(const QString& helpFile, const QString& guiIniPath, QWidget* parent = nullptr);

    QTextBrowser& browser() const { return *m_browser; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QTextBrowser* m_browser;
};

} // namespace kelvo
