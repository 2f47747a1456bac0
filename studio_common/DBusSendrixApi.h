#pragma once

#include "platform/automation/AutomationClient.h"
#include "studio_common/ISendrixApi.h"

#include <QDBusServiceWatcher>

namespace kelvo {

// ISendrixApi over the session bus: the ProgID "Sendrix.SendrixCom" is the
// bus name org.kelvo.Sendrix with its object /SendrixCom.
class DBusSendrixApi final : public ISendrixApi
{
public:
    static constexpr int kCreateTimeoutMs = 25000;
    static constexpr int kCallTimeoutMs = 5000;

    explicit DBusSendrixApi(QDBusConnection bus);

    void create(Result done) override;
    void songChange(const QString& songInfoText, Result done) override;
    void setVisible(bool visible, Result done) override;
    void release() override;
    void whenGone(std::function<void()> gone) override { m_gone = std::move(gone); }

private:
    void ownerChanged(const QString& oldOwner);

    AutomationClient m_client;
    // The name's owner going while the reference is held is the broadcaster
    // that holds it going: only one program owns the name at a time.
    QDBusServiceWatcher m_watcher;
    std::function<void()> m_gone;
    bool m_holdsReference = false;
};

// What the bus said when the broadcaster could not be reached or started,
// in the words the studios show the operator.
QString sendrixLinkError(const QString& busError);

} // namespace kelvo
