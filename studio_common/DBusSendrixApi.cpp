#include "studio_common/DBusSendrixApi.h"

namespace kelvo {
namespace {

AutomationClient::Done adapt(ISendrixApi::Result done)
{
    return [done = std::move(done)](bool ok, const QVariantList&, const QString& error) {
        if (done)
            done(ok, error);
    };
}

} // namespace

DBusSendrixApi::DBusSendrixApi(QDBusConnection bus)
    : m_client(std::move(bus), QStringLiteral("org.kelvo.Sendrix"), QStringLiteral("/SendrixCom"),
               QStringLiteral("org.kelvo.Sendrix.SendrixCom"))
{
}

void DBusSendrixApi::create(Result done)
{
    m_client.call(
        QStringLiteral("AddRef"), {}, kCreateTimeoutMs,
        [this, done = std::move(done)](bool ok, const QVariantList&, const QString& error) {
            m_holdsReference = ok;
            if (done)
                done(ok, error);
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
    if (m_holdsReference)
        m_client.sendAndForget(QStringLiteral("Release"));
    m_holdsReference = false;
}

} // namespace kelvo
