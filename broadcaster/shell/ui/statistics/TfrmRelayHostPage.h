#pragma once

#include "broadcaster/shell/ui/statistics/TfrmRelayPage.h"

namespace kelvo {

// A relay page for a server known by its host and port, with or without a
// password; its details are the server's address.
class TfrmRelayHostPage : public TfrmRelayPage
{
public:
    struct Kind
    {
        QString caption;
        QSize size;
        QString group;
        QString server;
        bool password;
        bool privateByDefault;
    };

    TfrmRelayHostPage(const Kind& kind, QWidget* parent);
    void Load(IConfigDoc& section) override;
    void Save(IConfigDoc& section) override;

private:
    QString m_server;
    QLineEdit* m_eHost;
    QLineEdit* m_ePort;
    QLineEdit* m_ePassword = nullptr;
};

} // namespace kelvo
