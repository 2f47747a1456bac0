/*
 * Edits a plug-in's settings section on a page shown in a modal OK/Cancel dialog. CreateFrame()
 * supplies the page and Load() fills it. HostDialog lets the page refuse to close through
 * CanClose(). On OK the page is saved after the dialog is gone, while the page itself still
 * exists.
 */
#include "broadcaster/shell/ui/TPluginConfig.h"

#include "broadcaster/shell/ui/TfrmPluginConfig.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace kelvo {
namespace {

// Closes as OK or Cancel only when the page agrees.
class HostDialog final : public QDialog
{
public:
    HostDialog(TfrmPluginConfig& frame) : m_frame(frame)
    {
        setObjectName(QStringLiteral("foPluginConfig"));
        setWindowTitle(frame.caption());
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btOK"));
        buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btClose"));
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 6);
        layout->addWidget(&frame);
        layout->addWidget(buttons);
    }

    // The OK and Cancel buttons and Esc all end up here, and the dialog stays open while the
    // page's CanClose() returns false.
    void done(int result) override
    {
        if (m_frame.CanClose())
            QDialog::done(result);
    }

private:
    TfrmPluginConfig& m_frame;
};

} // namespace

bool TPluginConfig::Configure(IConfigDoc& section)
{
    // The unique_ptr owns the page for the whole call, and CreateFrame() must not return null
    // because the result is dereferenced at once.
    const std::unique_ptr<TfrmPluginConfig> frame(CreateFrame());
    frame->Load(section);
    bool confirmed = false;
    {
        HostDialog dialog(*frame);
        confirmed = dialog.exec() == QDialog::Accepted;
        // The layout made the page a child of the dialog, and Qt deletes children with their
        // parent. Unparenting the page before the dialog goes out of scope leaves its deletion to
        // the unique_ptr alone.
        frame->hide();
        frame->setParent(nullptr);
    }
    // Save() reads controls that still belong to the page, so it works after the dialog has been
    // destroyed.
    if (confirmed)
        frame->Save(section);
    return confirmed;
}

} // namespace kelvo
