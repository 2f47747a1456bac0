/*
 * Answers the engines' prompts and notices with widgets. Questions reuse the long-lived
 * confirmation and live-break dialogs and run them modally. Error and connection-error boxes are
 * modal and parented through owner, which prefers the active modal window over the main window.
 * Notices are non-modal and delete themselves when closed. The passing notice is placed clear of
 * the main window, takes no focus, and closes itself after kPassingNoticeMs.
 */
#include "studio_common/ui/WidgetDialogs.h"

#include "platform/ui/WindowPlacement.h"
#include "studio_common/ui/TDJForm.h"
#include "studio_common/ui/TFormConnErr.h"
#include "studio_common/ui/TFormSure.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

namespace kelvo {

WidgetDialogs::WidgetDialogs(QWidget* mainWindow, TFormSure* formSure, TDJForm* djForm)
    : m_mainWindow(mainWindow), m_formSure(formSure), m_djForm(djForm)
{
}

QWidget* WidgetDialogs::owner() const
{
    QWidget* modal = QApplication::activeModalWidget();
    return modal ? modal : m_mainWindow;
}

bool WidgetDialogs::confirm()
{
    return m_formSure->exec() == QDialog::Accepted;
}

std::optional<QString> WidgetDialogs::liveBreakComment()
{
    // With no live-break dialog, or on any answer but acceptance, no comment is returned. The edit
    // keeps its text between runs, so the next exec shows the last comment.
    if (!m_djForm || m_djForm->exec() != QDialog::Accepted)
        return std::nullopt;
    return m_djForm->EditDJComment()->text();
}

void WidgetDialogs::connectionError()
{
    // A fresh stack dialog each time, so it is parented to whichever window owner picks at this
    // moment.
    TFormConnErr notice(owner());
    notice.exec();
}

void WidgetDialogs::error(const QString& text)
{
    QMessageBox::critical(owner(), QCoreApplication::applicationName(), text);
}

void WidgetDialogs::notice(const QString& text)
{
    auto* box = new QMessageBox(QMessageBox::Warning, QCoreApplication::applicationName(), text,
                                QMessageBox::Ok, owner());
    box->setObjectName(QStringLiteral("NoticeBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
    // A window manager that keeps focus where the operator last clicked maps
    // a new window under the active one; this notice must be seen.
    box->raise();
    box->activateWindow();
}

void WidgetDialogs::passingNotice(const QString& text)
{
    auto* box = new QMessageBox(QMessageBox::Warning, QCoreApplication::applicationName(), text,
                                QMessageBox::Ok, m_mainWindow);
    box->setObjectName(QStringLiteral("PassingNotice"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setAttribute(Qt::WA_ShowWithoutActivating);
    // Not even a click on OK moves the keyboard away from the studio.
    box->setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    box->setModal(false);
    // adjustSize first, so frameGeometry already has the box's real size when placeClearOf uses
    // it.
    box->adjustSize();
    if (m_mainWindow) {
        const QScreen* screen = m_mainWindow->screen();
        const QRect area = screen ? screen->availableGeometry() : QRect();
        box->move(placeClearOf(box->frameGeometry().size(), m_mainWindow->frameGeometry(), area));
    }
    // The box is the timer's context object, so a box already closed with OK, and so deleted,
    // cancels the pending close.
    QTimer::singleShot(kPassingNoticeMs, box, &QWidget::close);
    box->show();
}

} // namespace kelvo
