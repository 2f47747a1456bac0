/*
 * Each method checks three cases in order: unattended, then attached WidgetDialogs, then a box
 * with no parent. Unattended mode wins even after attach, so once endUnattended is called, no
 * method here opens a window.
 */
#include "studio_common/ui/DeferredDialogs.h"

#include "platform/core/StandardError.h"
#include "studio_common/ui/TFormConnErr.h"
#include "studio_common/ui/WidgetDialogs.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace kelvo {

bool DeferredDialogs::confirm()
{
    // False when unattended or when nothing is attached.
    return !m_unattended && m_dialogs && m_dialogs->confirm();
}

std::optional<QString> DeferredDialogs::liveBreakComment()
{
    return !m_unattended && m_dialogs ? m_dialogs->liveBreakComment() : std::nullopt;
}

void DeferredDialogs::connectionError()
{
    if (m_unattended) {
        tellStandardError(QStringLiteral("The connection to the Kelvo Database is not valid."));
        return;
    }
    if (m_dialogs) {
        m_dialogs->connectionError();
        return;
    }
    // The form has no parent, and exec blocks until it is closed.
    TFormConnErr notice(nullptr);
    notice.exec();
}

void DeferredDialogs::error(const QString& text)
{
    if (m_unattended)
        tellStandardError(text);
    else if (m_dialogs)
        m_dialogs->error(text);
    else
        QMessageBox::critical(nullptr, QCoreApplication::applicationName(), text);
}

void DeferredDialogs::notice(const QString& text)
{
    if (m_unattended)
        tellStandardError(text);
    else if (m_dialogs)
        m_dialogs->notice(text);
    else
        QMessageBox::warning(nullptr, QCoreApplication::applicationName(), text);
}

void DeferredDialogs::passingNotice(const QString& text)
{
    if (m_unattended)
        tellStandardError(text);
    else if (m_dialogs)
        m_dialogs->passingNotice(text);
    else
        notice(text);
}

} // namespace kelvo
