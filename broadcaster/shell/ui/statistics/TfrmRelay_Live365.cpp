/*
 * Builds the page for a Live365 account's relay: username, password and bitrate, then the shared
 * controls. Save writes them with a summary whose details name the member.
 */
#include "broadcaster/shell/ui/statistics/TfrmRelay_Live365.h"

#include <QLineEdit>
#include <QSpinBox>

namespace kelvo {

TfrmRelay_Live365::TfrmRelay_Live365(const RelayServices&, QWidget* parent)
    : TfrmRelayPage(QStringLiteral("Live365 Statistic relay configuration"), {221, 211}, parent)
{
    addGroup(QStringLiteral("Live365 Member info"));
    m_eUsername = addEdit("eUsername", QStringLiteral("Username"), QStringLiteral("plumtree"));
    m_ePassword = addEdit("ePassword", QStringLiteral("Password"), QString(), true);
    m_eBitrate = addBitrate("eBitrate", QStringLiteral("Bitrate"));
    addCommon();
}

void TfrmRelay_Live365::Load(IConfigDoc& section)
{
    TfrmRelayPage::Load(section);
    m_eUsername->setText(section.ReadString(QStringLiteral("Username"), m_eUsername->text()));
    m_ePassword->setText(section.ReadString(QStringLiteral("Password"), m_ePassword->text()));
    // Stored as an integer; a missing key keeps the spin box's value, 24 for a new page.
    m_eBitrate->setValue(int(section.ReadInteger(QStringLiteral("Bitrate"), m_eBitrate->value())));
}

void TfrmRelay_Live365::Save(IConfigDoc& section)
{
    TfrmRelayPage::Save(section);
    section.WriteString(QStringLiteral("Username"), m_eUsername->text());
    section.WriteString(QStringLiteral("Password"), m_ePassword->text());
    section.WriteInteger(QStringLiteral("Bitrate"), m_eBitrate->value());
    // For example, member "plumtree" gives the details "Live365: plumtree".
    writeSummary(section, QStringLiteral("Live365"), QStringLiteral("MP3"),
                 QStringLiteral("Live365: %1").arg(m_eUsername->text()));
}

} // namespace kelvo
