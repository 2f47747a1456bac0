/*
 * A relay page for a P2P streamer's host, port and password, kept under the keys Host, Port and
 * Password next to the base page's own settings. Save also writes a summary that names the relay
 * kind and the MP3 format, and gives the server address built from host and port.
 */
#include "broadcaster/shell/ui/TfrmRelay_P2PStreamer.h"

#include <QLineEdit>

namespace kelvo {

TfrmRelay_P2PStreamer::TfrmRelay_P2PStreamer(const RelayServices&, QWidget* parent)
    : TfrmRelayPage(QStringLiteral("P2P Streamer stats"), {218, 205}, parent)
{
    addGroup(QStringLiteral("P2P Streamer"));
    m_eHost = addEdit("eHost", QStringLiteral("Host"), QStringLiteral("localhost"));
    m_ePort = addEdit("ePort", QStringLiteral("Port"), QStringLiteral("8000"));
    m_ePassword = addEdit("ePassword", QStringLiteral("Password"), QString(), true);
    addCommon(true);
}

// The base settings are loaded first. Each edit's current text serves as the default, so a missing
// key leaves "localhost", "8000" or an empty password in place.
void TfrmRelay_P2PStreamer::Load(IConfigDoc& section)
{
    TfrmRelayPage::Load(section);
    m_eHost->setText(section.ReadString(QStringLiteral("Host"), m_eHost->text()));
    m_ePort->setText(section.ReadString(QStringLiteral("Port"), m_ePort->text()));
    m_ePassword->setText(section.ReadString(QStringLiteral("Password"), m_ePassword->text()));
}

void TfrmRelay_P2PStreamer::Save(IConfigDoc& section)
{
    TfrmRelayPage::Save(section);
    section.WriteString(QStringLiteral("Host"), m_eHost->text());
    section.WriteString(QStringLiteral("Port"), m_ePort->text());
    section.WriteString(QStringLiteral("Password"), m_ePassword->text());
    writeSummary(section, QStringLiteral("P2PStreamer"), QStringLiteral("MP3"),
                 QStringLiteral("http://%1:%2").arg(m_eHost->text(), m_ePort->text()));
}

} // namespace kelvo
