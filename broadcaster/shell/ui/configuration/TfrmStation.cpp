/*
 * Edits the station's listing: text fields, three genre lists, a check box and a short-name list
 * that is filled by asking the station lookup each time it drops down. Load copies the station
 * section into the controls, using each control's current text as the default for a missing key,
 * and keeps the member section for later; Save writes every control back. A drop-down reads the
 * login from the member section and runs the lookup behind a loading label and a wait cursor. It
 * then either refills the list or reports the failure in a message box.
 */
#include "broadcaster/shell/ui/configuration/TfrmStation.h"

#include "broadcaster/shell/directory/StationShortName.h"
#include "broadcaster/shell/ui/common/StationDirectory.h"
#include "platform/core/Error.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>

namespace kelvo {
namespace {

const QString kLoading = QStringLiteral("Loading... (This might take a few seconds)      ");
const QString kCheckLogin = QStringLiteral(
    "Please make sure you have provided your MerrowNet login details at the Config->Member "
    "details screen.");
const QString kNoStations = QStringLiteral(
    "No registered stations found.\nPlease register your station at the MerrowNet web site "
    "first.");

// Takes no typing: its text is one of the stations the service lists.
class ShortNameBox final : public QComboBox
{
public:
    // Editable but read-only, so the box can show text that is not one of its items, such as the
    // stored choice before any lookup has run.
    ShortNameBox(std::function<void()> dropDown, QWidget* parent)
        : QComboBox(parent), m_dropDown(std::move(dropDown))
    {
        setEditable(true);
        lineEdit()->setReadOnly(true);
        setInsertPolicy(QComboBox::NoInsert);
    }
    void showPopup() override
    {
        // The lookup runs before the popup opens, so the popup lists the entries it has just
        // fetched.
        m_dropDown();
        QComboBox::showPopup();
    }

protected:
    // Swallowing every key keeps the keyboard from stepping through the items, so a choice can
    // come only from the popup.
    void keyPressEvent(QKeyEvent* event) override { event->accept(); }

private:
    std::function<void()> m_dropDown;
};

// The label and cursor of a lookup, put back however it ends.
class LookupShown
{
public:
    // The label's text is saved before it is replaced, so the destructor can put it back even when
    // the lookup throws.
    explicit LookupShown(QLabel* info) : m_info(info), m_text(info->text())
    {
        m_info->setText(kLoading);
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~LookupShown()
    {
        m_info->setText(m_text);
        // Each construction pushes one override cursor and each destruction pops one, so the
        // cursor stack stays balanced.
        QApplication::restoreOverrideCursor();
    }
    LookupShown(const LookupShown&) = delete;
    LookupShown& operator=(const LookupShown&) = delete;

private:
    QLabel* m_info;
    QString m_text;
};

QComboBox* genreList(const char* name, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    // The empty first item lets a genre be left unset.
    box->addItem(QString());
    box->addItems(stationGenres());
    return box;
}

} // namespace

TfrmStation::TfrmStation(StationLookup lookup, const QString& website, QWidget* parent)
    : QFrame(parent), m_lookup(std::move(lookup))
{
    setObjectName(QStringLiteral("frmStation1"));
    m_eName = addEdit("eName", QStringLiteral("Station name"), 30);
    m_eDescription = addEdit("eDescription", QString());
    m_eGenre1 = genreList("eGenre1", this);
    m_eGenre2 = genreList("eGenre2", this);
    // Unlike the other two genre lists, the third is editable, so it can hold a genre of its own
    // of up to 15 characters; NoInsert keeps that text out of the items.
    m_eGenre3 = new QComboBox(this);
    m_eGenre3->setObjectName(QStringLiteral("eGenre3"));
    m_eGenre3->setEditable(true);
    m_eGenre3->setInsertPolicy(QComboBox::NoInsert);
    m_eGenre3->addItem(QString());
    m_eGenre3->addItems(stationGenres());
    m_eGenre3->lineEdit()->setMaxLength(15);
    m_eGenre3->setEditText(QStringLiteral("Various"));
    m_eWebsite = addEdit("eWebsite", website);
    m_eEmail = addEdit("eEmail", QString());
    m_eICQ = addEdit("eICQ", QString());
    m_eAIM = addEdit("eAIM", QString());
    m_eTouchZorvel =
        new QCheckBox(QStringLiteral("Show my station details on the Tunefold web site"), this);
    m_eTouchZorvel->setObjectName(QStringLiteral("eTouchZorvel"));
    m_eTouchZorvel->setChecked(true);
    // The box calls back into eShortNameIDDropDown each time its popup opens.
    m_eShortNameID = new ShortNameBox([this] { eShortNameIDDropDown(); }, this);
    m_eShortNameID->setObjectName(QStringLiteral("eShortNameID"));
    // Shown until Load replaces it with the stored short name.
    m_eShortNameID->setEditText(QStringLiteral("0 - Choose one"));
    m_lbInfo = new QLabel(QStringLiteral("( Short Name as registered at MerrowNet )"), this);
    m_lbInfo->setObjectName(QStringLiteral("lbInfo"));

    auto* layout = new QGridLayout(this);
    int row = 0;
    // Each call puts a label in column 0 and the control in column 1, then moves to the next row;
    // the info label sits in column 1 only, under the short name.
    const auto addRow = [&](const QString& label, QWidget* control) {
        layout->addWidget(new QLabel(label, this), row, 0);
        layout->addWidget(control, row++, 1);
    };
    addRow(QStringLiteral("Short Name"), m_eShortNameID);
    layout->addWidget(m_lbInfo, row++, 1);
    addRow(QStringLiteral("Name"), m_eName);
    addRow(QStringLiteral("Description"), m_eDescription);
    addRow(QStringLiteral("Genre 1"), m_eGenre1);
    addRow(QStringLiteral("Genre 2"), m_eGenre2);
    addRow(QStringLiteral("Genre 3"), m_eGenre3);
    addRow(QStringLiteral("Website"), m_eWebsite);
    addRow(QStringLiteral("Email"), m_eEmail);
    addRow(QStringLiteral("ICQ #"), m_eICQ);
    addRow(QStringLiteral("AIM"), m_eAIM);
    // The check box spans both columns of the last row.
    layout->addWidget(m_eTouchZorvel, row, 0, 1, 2);
}

QLineEdit* TfrmStation::addEdit(const char* name, const QString& text, int maxLength)
{
    auto* edit = new QLineEdit(text, this);
    edit->setObjectName(QLatin1String(name));
    // The default of 32767 is QLineEdit's own maximum, so of these fields only the name is
    // limited, to 30 characters.
    edit->setMaxLength(maxLength);
    return edit;
}

void TfrmStation::Load(IConfigDoc& station, ConfigDocPtr member)
{
    // The member section is kept rather than read now, so the lookup uses the login as it stands
    // when the list drops down.
    m_member = std::move(member);
    StationShortName shortName;
    // With nothing stored, id 0 and Choose one go through StationShortName to give the box's text.
    shortName.stationId = station.ReadInteger(QStringLiteral("StationID"), 0);
    shortName.shortname =
        station.ReadString(QStringLiteral("Shortname"), QStringLiteral("Choose one"));
    m_eShortNameID->setEditText(shortName.text());
    m_eName->setText(station.ReadString(QStringLiteral("Name"), m_eName->text()));
    m_eDescription->setText(
        station.ReadString(QStringLiteral("Description"), m_eDescription->text()));
    // A missing key falls back to the control's current text, so the field keeps its constructor
    // default; for the two genre lists, a stored text that is not among the items makes findText
    // return -1 and clears the selection.
    for (auto [box, key] : {std::pair{m_eGenre1, "Genre1"}, {m_eGenre2, "Genre2"}})
        box->setCurrentIndex(
            box->findText(station.ReadString(QLatin1String(key), box->currentText())));
    m_eGenre3->setEditText(station.ReadString(QStringLiteral("Genre3"), m_eGenre3->currentText()));
    for (auto [edit, key] :
         {std::pair{m_eWebsite, "Website"}, {m_eEmail, "Email"}, {m_eICQ, "ICQ"}, {m_eAIM, "AIM"}})
        edit->setText(station.ReadString(QLatin1String(key), edit->text()));
    m_eTouchZorvel->setChecked(
        station.ReadBool(QStringLiteral("TouchZorvel"), m_eTouchZorvel->isChecked()));
}

void TfrmStation::Save(IConfigDoc& station)
{
    // fromText parses the shown text back into id and short name, so whatever the box shows, a
    // lookup entry or the loaded text, is what gets stored.
    const StationShortName shortName = StationShortName::fromText(m_eShortNameID->currentText());
    station.WriteInteger(QStringLiteral("StationID"), shortName.stationId);
    station.WriteString(QStringLiteral("Shortname"), shortName.shortname);
    station.WriteString(QStringLiteral("Name"), m_eName->text());
    station.WriteString(QStringLiteral("Description"), m_eDescription->text());
    station.WriteString(QStringLiteral("Genre1"), m_eGenre1->currentText());
    station.WriteString(QStringLiteral("Genre2"), m_eGenre2->currentText());
    station.WriteString(QStringLiteral("Genre3"), m_eGenre3->currentText());
    for (auto [edit, key] :
         {std::pair{m_eWebsite, "Website"}, {m_eEmail, "Email"}, {m_eICQ, "ICQ"}, {m_eAIM, "AIM"}})
        station.WriteString(QLatin1String(key), edit->text());
    station.WriteBool(QStringLiteral("TouchZorvel"), m_eTouchZorvel->isChecked());
}

void TfrmStation::eShortNameIDDropDown()
{
    // Without a member section, the lookup is asked with an empty username and password.
    const QString username =
        m_member ? m_member->ReadString(QStringLiteral("Username"), QString()) : QString();
    const QString password =
        m_member ? m_member->ReadString(QStringLiteral("Password"), QString()) : QString();
    StationLookup::Answer answer;
    QString failure;
    {
        const LookupShown shown(m_lbInfo);
        try {
            answer = m_lookup.Lookup(username, password);
        } catch (const Error& e) {
            failure = e.text();
        }
    }
    if (failure.isEmpty())
        showLookup(answer);
    else
        QMessageBox::critical(this, QApplication::applicationDisplayName(), failure);
}

void TfrmStation::showLookup(const StationLookup::Answer& answer)
{
    // The shown text is saved before clear() and put back afterwards, so a lookup never changes
    // the choice; index -1 leaves no entry selected until the user picks one.
    const QString chosen = m_eShortNameID->currentText();
    m_eShortNameID->clear();
    m_eShortNameID->addItems(answer.entries);
    m_eShortNameID->setCurrentIndex(-1);
    m_eShortNameID->setEditText(chosen);
    // An error from the service is reported in place of the empty-list warning; in both cases the
    // window is raised before the message appears.
    if (!answer.error.isEmpty()) {
        window()->raise();
        QMessageBox::critical(this, QApplication::applicationDisplayName(),
                              answer.error + QLatin1Char('\n') + kCheckLogin);
    } else if (answer.entries.isEmpty()) {
        window()->raise();
        QMessageBox::warning(this, QApplication::applicationDisplayName(), kNoStations);
    }
}

} // namespace kelvo
