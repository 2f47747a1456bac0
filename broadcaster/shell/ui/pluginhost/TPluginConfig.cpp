/*
 * Shows a plug-in's settings frame in a modal host dialog for one section and writes the frame's
 * values back only when the dialog ends with OK.
 */
#include "broadcaster/shell/ui/pluginhost/TPluginConfig.h"

#include "broadcaster/shell/ui/common/TfrmOKCancel.h"
#include "broadcaster/shell/ui/pluginhost/TfoPluginConfig.h"

#include <QApplication>

namespace kelvo {

bool TPluginConfig::Configure(IConfigDoc& section)
{
    std::unique_ptr<TfrmPluginConfig> frame = CreateFrame();
    frame->Load(section);
    bool confirmed = false;
    {
        TfoPluginConfig dialog(QApplication::activeWindow());
        dialog.setWindowTitle(frame->captionText());
        dialog.setCloseQuery([&frame] { return frame->CanClose(); });
        dialog.setFrame(frame.get(), frame->designedSize());
        confirmed = dialog.exec() == TfrmOKCancel::kOK;
        // The frame is taken out of the dialog before the dialog's scope ends, so the dialog does
        // not delete, along with its children, a frame the unique_ptr still owns.
        frame->hide();
        frame->setParent(nullptr);
    }
    if (confirmed)
        frame->Save(section);
    return confirmed;
}

} // namespace kelvo
