/*
 * Builds a relay page from a Kind description. A host and port edit always appear, the password
 * edit only when the kind asks for it, and then the shared colour and private controls. Load and
 * Save touch the password only when its edit exists.
 */
#include "broadcaster/shell/ui/statistics/TfrmRelayHostPage.h"

#include <QLineEdit>

namespace kelvo {

TfrmRelayHostPage::TfrmRelayHostPage(const Kind& kind, QWidget* parent)
    : TfrmRelayPage(kind.caption, kind.size, parent), m_server(kind.server)
{
    addGroup(kind.group);
    m_eHost = addEdit("eHost", QStringLiteral("Host"), QStringLiteral("localhost"));
    m_ePort = addEdit("ePort", QStringLiteral("Port"), QStringLiteral("8000"));
    // Without a password the edit pointer stays null, which Load and Save test.
    if (kind.password)
        m_ePassword = addEdit("ePassword", QStringLiteral("Password"), QString(), true);
    addCommon(kind.privateByDefault);
}

void TfrmRelayHostPage::Load(IConfigDoc& section)
{
    TfrmRelayPage::Load(section);
    // The field's current text is the fallback, so a missing key keeps the default shown.
    m_eHost->setText(section.ReadString(QStringLiteral("Host"), m_eHost->text()));
    m_ePort->setText(section.ReadString(QStringLiteral("Port"), m_ePort->text()));
    if (m_ePassword)
        m_ePassword->setText(section.ReadString(QStringLiteral("Password"), m_ePassword->text()));
}

void TfrmRelayHostPage::Save(IConfigDoc& section)
{
    TfrmRelayPage::Save(section);
    section.WriteString(QStringLiteral("Host"), m_eHost->text());
    section.WriteString(QStringLiteral("Port"), m_ePort->text());
    if (m_ePassword)
        section.WriteString(QStringLiteral("Password"), m_ePassword->text());
    writeSummary(section, m_server, QStringLiteral("MP3"),
                 QStringLiteral("http://%1:%2").arg(m_eHost->text(), m_ePort->text()));
}

} // namespace kelvo
