/*
 * Puts the broadcaster's automation calls on the session bus and turns bus errors into messages
 * for the operator. create sends AddRef and records whether the reference is held. The service
 * watcher reports a change of name owner, and a reported loss while that reference is held calls
 * the callback set by whenGone. songChange and setVisible pass their results through adapt, and
 * release sends Release only while the reference is held.
 */
#include "studio_common/DBusSendrixApi.h"

#include <QRegularExpression>
#include <cstring>

namespace kelvo {
namespace {

const QString kSendrixName = QStringLiteral("org.kelvo.Sendrix");

// Drops the reply values, which these calls do not use, and allows a caller to pass no callback.
AutomationClient::Done adapt(ISendrixApi::Result done)
{
    return [done = std::move(done)](bool ok, const QVariantList&, const QString& error) {
        if (done)
            done(ok, error);
    };
}

} // namespace

QString sendrixLinkError(const QString& busError)
{
    const QString cannotStart =
        QStringLiteral("The Internet broadcaster Sendrix could not be started: %1");
    // The patterns are static, so each is compiled once. The signal test comes before the
    // exit-status test, and the text tests follow in a fixed order, so the first match decides the
    // message.
    static const QRegularExpression signalled(QStringLiteral("received signal (\\d+)"));
    static const QRegularExpression exited(QStringLiteral("exited with status (\\d+)"));
    if (const auto m = signalled.match(busError); m.hasMatch()) {
        const int number = m.captured(1).toInt();
        return cannotStart.arg(QStringLiteral("it ended with signal %1 (%2).")
                                   .arg(number)
                                   .arg(QString::fromLocal8Bit(::strsignal(number))));
    }
    // For example, "exited with status 3" gives "...could not be started: it ended with exit code
    // 3.".
    if (const auto m = exited.match(busError); m.hasMatch())
        return cannotStart.arg(QStringLiteral("it ended with exit code %1.").arg(m.captured(1)));
    if (busError.contains(QLatin1String("not provided by any .service files")))
        return QStringLiteral("The Internet broadcaster Sendrix is not registered for this "
                              "user: run \"sendrix /REGSERVER\" once.");
    if (busError.contains(QLatin1String("Failed to execute program")))
        return cannotStart.arg(QStringLiteral("its program could not be run."));
    if (busError.contains(QLatin1String("timed out"), Qt::CaseInsensitive) ||
        busError.contains(QLatin1String("Did not receive a reply")) ||
        busError.contains(QLatin1String("no reply"), Qt::CaseInsensitive))
        return QStringLiteral("The Internet broadcaster Sendrix did not answer.");
    // Any other bus error is shown word for word inside the general message.
    return QStringLiteral("The Internet broadcaster Sendrix could not be reached (%1).")
        .arg(busError);
}

DBusSendrixApi::DBusSendrixApi(QDBusConnection bus)
    : m_client(bus, kSendrixName, QStringLiteral("/SendrixCom"),
               QStringLiteral("org.kelvo.Sendrix.SendrixCom")),
      m_watcher(kSendrixName, bus, QDBusServiceWatcher::WatchForOwnerChange)
{
    // The watcher reports owner changes only. The lambda keeps the old owner, because an empty old
    // owner means a name appearing rather than one going.
    QObject::connect(&m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, &m_watcher,
                     [this](const QString&, const QString& oldOwner, const QString&) {
                         ownerChanged(oldOwner);
                     });
}

void DBusSendrixApi::ownerChanged(const QString& oldOwner)
{
    // A new owner appearing is the bus starting one for our AddRef.
    if (oldOwner.isEmpty() || !m_holdsReference)
        return;
    // The flag is cleared before the callback runs, so a second notice for the same loss reports
    // nothing.
    m_holdsReference = false;
    if (m_gone)
        m_gone();
}

void DBusSendrixApi::create(Result done)
{
    m_client.call(
        QStringLiteral("AddRef"), {}, kCreateTimeoutMs,
        [this, done = std::move(done)](bool ok, const QVariantList&, const QString& error) {
            // The reference counts as held only when AddRef succeeded. A failed create leaves the
            // flag false, and release then sends nothing.
            m_holdsReference = ok;
            // Once the reference is held, auto-start is turned off on the client, so only AddRef
            // may start the broadcaster through the bus.
            if (ok)
                m_client.setAutoStart(false);
            if (done)
                done(ok, ok ? error : sendrixLinkError(error));
        });
}

void DBusSendrixApi::songChange(const QString& songInfoText, Result done)
{
    m_client.call(QStringLiteral("SongChange"), {songInfoText}, kCallTimeoutMs,
                  adapt(std::move(done)));
}

void DBusSendrixApi::setVisible(bool visible, Result done)
{
    m_client.setProperty(QStringLiteral("Visible"), visible, kCallTimeoutMs,
                         adapt(std::move(done)));
}

void DBusSendrixApi::release()
{
    // Release is sent only for a held reference and no reply is awaited. Clearing the flag keeps
    // ownerChanged from reporting the broadcaster's later exit as a loss.
    if (m_holdsReference)
        m_client.sendAndForget(QStringLiteral("Release"));
    m_holdsReference = false;
}

} // namespace kelvo
