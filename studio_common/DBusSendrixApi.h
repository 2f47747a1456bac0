#pragma once

#include "platform/automation/AutomationClient.h"
#include "studio_common/ISendrixApi.h"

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

private:
    AutomationClient m_client;
    bool m_holdsReference = false;
};

// What the bus said when the broadcaster could not be reached or started,
// in the words the studios show the operator.
QString sendrixLinkError(const QString& busError);

} // namespace kelvo
