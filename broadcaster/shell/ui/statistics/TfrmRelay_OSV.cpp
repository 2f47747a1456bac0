/*
 * Builds the settings page for an OSV relay. The host drop-down is prefilled with numbered media
 * server names but accepts typing. The alias list holds "id - alias" texts and changes only by
 * choosing an item. Load builds one item from the stored id and alias, and Save splits the shown
 * text back into both with choiceOf. Opening the alias list fetches the stream list for the login
 * and replaces the items; a failed fetch or a failure reported by the parser goes to showError.
 */
#include "broadcaster/shell/ui/statistics/TfrmRelay_OSV.h"

#include "broadcaster/shell/ui/common/WaitForAnswer.h"
#include "broadcaster/streaming/relays/MountPointLists.h"
#include "platform/core/Error.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

namespace kelvo {
namespace {

constexpr int kMediaServers = 20;
constexpr int kLongestAlias = 100;
// Ends with a line break so the error text appended to it starts on its own line.
const QString kNoConnection =
    QStringLiteral("Unable to connect to OSV service. Please make sure you provided the correct "
                   "OSV Host and OSV Port.\r\n");

// A drop-down text "12 - jazz": the number before the first blank (0 when
// it is none) and the alias from two characters after the first "-".
struct Choice
{
    int id;
    QString alias;
};

// For example, "12 - jazz" gives 12 and "jazz", and "0 - Choose one" gives 0 and "Choose one".
// Text without a dash gives an empty alias, and a non-numeric first word gives 0. The alias is cut
// at 100 characters.
Choice choiceOf(const QString& text)
{
    const qsizetype dash = text.indexOf(QLatin1Char('-'));
    return {text.section(QLatin1Char(' '), 0, 0).toInt(),
            dash < 0 ? QString() : text.mid(dash + 2, kLongestAlias)};
}

} // namespace

TfrmRelay_OSV::TfrmRelay_OSV(const RelayServices& services, QWidget* parent)
    : TfrmRelayPage(QStringLiteral("OSV Statistic relay configuration"), {250, 343}, parent),
      m_services(services)
{
    addGroup(QStringLiteral("Ostrel Manager information"));
    m_eHost = new QComboBox(this);
    m_eHost->setObjectName(QStringLiteral("eHost"));
    m_eHost->setEditable(true);
    // The server numbers are padded to two digits, 01 to 20.
    for (int i = 1; i <= kMediaServers; ++i)
        m_eHost->addItem(QStringLiteral("wms%1.ostrel.example").arg(i, 2, 10, QLatin1Char('0')));
    addRow(QStringLiteral("OSV Host"), m_eHost);
    m_ePort = addEdit("ePort", QStringLiteral("OSV Port"), QStringLiteral("8008"));
    m_eUsername = addEdit("eUsername", QStringLiteral("Username"), QStringLiteral("plumtree"));
    m_ePassword = addEdit("ePassword", QStringLiteral("Password"), QString(), true);
    addGroup(QStringLiteral("Stream information"));
    m_eAlias = addMountList(QStringLiteral("Alias"), false);
    m_eAlias->addItem(QStringLiteral("0 - Choose one"));
    fillOnDropDown(m_eAlias, [this] { FillMounts(); });
    // The alias list can only be changed by opening it and choosing an item.
    takeNoKeys(m_eAlias);
    m_eBitrate = addBitrate("eBitrate", QStringLiteral("Bitrate"));
    addCommon();
}

void TfrmRelay_OSV::Load(IConfigDoc& section)
{
    TfrmRelayPage::Load(section);
    m_eHost->setEditText(section.ReadString(QStringLiteral("Host"), m_eHost->currentText()));
    // The start of a long host name shows in the narrow page.
    m_eHost->lineEdit()->setCursorPosition(0);
    m_ePort->setText(section.ReadString(QStringLiteral("Port"), m_ePort->text()));
    m_eUsername->setText(section.ReadString(QStringLiteral("Username"), m_eUsername->text()));
    m_ePassword->setText(section.ReadString(QStringLiteral("Password"), m_ePassword->text()));
    // The item shown, "0 - Choose one" on a new page, supplies the fallbacks for a missing id or
    // alias.
    const Choice shown = choiceOf(m_eAlias->currentText());
    const QString alias = section.ReadString(QStringLiteral("Alias"), shown.alias);
    const std::int64_t id = section.ReadInteger(QStringLiteral("OstrelID"), shown.id);
    m_eAlias->clear();
    // The list is rebuilt as a single item, so stored id 12 with alias jazz shows "12 - jazz".
    m_eAlias->addItem(QStringLiteral("%1 - %2").arg(id).arg(alias));
    m_eBitrate->setValue(int(section.ReadInteger(QStringLiteral("Bitrate"), m_eBitrate->value())));
}

void TfrmRelay_OSV::Save(IConfigDoc& section)
{
    TfrmRelayPage::Save(section);
    const Choice chosen = choiceOf(m_eAlias->currentText());
    const QString& alias = chosen.alias;
    section.WriteString(QStringLiteral("Host"), m_eHost->currentText());
    section.WriteString(QStringLiteral("Port"), m_ePort->text());
    section.WriteString(QStringLiteral("Username"), m_eUsername->text());
    section.WriteString(QStringLiteral("Password"), m_ePassword->text());
    section.WriteString(QStringLiteral("Alias"), alias);
    section.WriteInteger(QStringLiteral("OstrelID"), chosen.id);
    section.WriteInteger(QStringLiteral("Bitrate"), m_eBitrate->value());
    writeSummary(
        section, QStringLiteral("OSV"), QStringLiteral("WMA"),
        QStringLiteral("http://%1:%2/%3").arg(m_eHost->currentText(), m_ePort->text(), alias));
}

// The service takes the login in the query: the address is never shown.
void TfrmRelay_OSV::FillMounts()
{
    MountPointLists::OsvMounts mounts;
    try {
        const WaitedAnswer answer =
            GetAndWait(m_services.http,
                       MountPointLists::OsvStatsAddress(m_eHost->currentText(), m_ePort->text(),
                                                        m_eUsername->text(), m_ePassword->text()));
        // A non-200 answer becomes an error carrying only the answer text.
        if (answer.code != 200)
            throw Error(answer.text);
        mounts = MountPointLists::ParseOsvMounts(answer.text);
    } catch (const Error& e) {
        // On any error the connection message is shown and the list keeps its items.
        showError(kNoConnection + e.text());
        return;
    }
    m_eAlias->clear();
    // The parsed items replace the list even when the parse reports a failure.
    m_eAlias->addItems(mounts.items);
    if (mounts.failed)
        showError(mounts.items.value(0));
}

} // namespace kelvo
