/*
 * The modal "Configuration" dialog: the page tree fills the space above the OK/Cancel bar. Closing
 * by either button first asks the tree to leave the selected page, and the dialog stays open if
 * that page refuses.
 */
#include "broadcaster/shell/ui/configuration/TfoConfig.h"

#include "broadcaster/shell/ui/common/TfrmOKCancel.h"
#include "broadcaster/shell/ui/common/WindowPlacement.h"
#include "broadcaster/shell/ui/configuration/TfrmConfig.h"

#include <QVBoxLayout>

namespace kelvo {

TfoConfig::TfoConfig(QWidget* parent)
    : QDialog(parent), m_frmConfig1(new TfrmConfig(this)), m_frmOKCancel1(new TfrmOKCancel(this))
{
    setObjectName(QStringLiteral("foConfig"));
    keepOnScreen(*this);
    setWindowTitle(QStringLiteral("Configuration"));
    resize(640, 470);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_frmConfig1, 1);
    layout->addWidget(m_frmOKCancel1);
}

void TfoConfig::done(int result)
{
    // This runs for Cancel as well as OK, so a page that refuses also keeps Cancel from closing
    // the dialog.
    if (!m_frmConfig1->LeaveCurrentPage())
        return;
    QDialog::done(result);
}

} // namespace kelvo
