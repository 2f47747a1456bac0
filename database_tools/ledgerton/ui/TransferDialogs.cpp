/*
 * Builds the two dialogs for moving records between tables. The export dialog picks a destination
 * file, its table type and how many records go from the current position. The import dialog picks
 * a source file, an import mode, a count and an optional field mapping. Both keep the operator's
 * choices in the shared QSettings under their own group, write them only on acceptance, and check
 * the file in done() before letting the dialog close. Helpers in the anonymous namespace build the
 * shared pieces: labels, a file edit with a browse button, the OK/Cancel box and the record count
 * group.
 */
#include "database_tools/ledgerton/ui/TransferDialogs.h"

#include "platform/core/Error.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace kelvo::ledgerton {
namespace {

// The buddy makes the label's & shortcut move focus to that widget.
QLabel* buddyLabel(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

// The row layout has no parent and becomes owned once added to a dialog layout; parent is the
// connection's context, so the browse callback stops with it.
QHBoxLayout* fileRow(QLineEdit* edit, QWidget* parent, const std::function<void()>& browse)
{
    auto* row = new QHBoxLayout;
    auto* button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("BrowseBtn"));
    button->setText(QStringLiteral("..."));
    QObject::connect(button, &QToolButton::clicked, parent, browse);
    row->addWidget(edit, 1);
    row->addWidget(button);
    return row;
}

// The OK button comes back through ok so the caller can enable it; accept and reject end in
// QDialog::done, which each dialog overrides to check its file.
QDialogButtonBox* okCancel(QDialog* dialog, QPushButton*& ok)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    ok = buttons->button(QDialogButtonBox::Ok);
    ok->setObjectName(QStringLiteral("OkBtn"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CancelBtn"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

// All starts checked and the count starts disabled; the range from 1 means the spin box never
// shows zero.
QGroupBox* countBox(const QString& title, const QString& after, QRadioButton*& all,
                    QRadioButton*& first, QSpinBox*& count, QWidget* parent)
{
    auto* box = new QGroupBox(title, parent);
    all = new QRadioButton(QStringLiteral(" &All records"), box);
    all->setObjectName(QStringLiteral("AllRecords"));
    first = new QRadioButton(QStringLiteral(" &First "), box);
    first->setObjectName(QStringLiteral("FirstRecords"));
    count = new QSpinBox(box);
    count->setObjectName(QStringLiteral("RecordCount"));
    count->setRange(1, 1000000000);
    all->setChecked(true);
    count->setEnabled(false);
    // The radios share a parent and are exclusive, so checking All unchecks First, fires
    // toggled(false) and disables the count again.
    QObject::connect(first, &QRadioButton::toggled, count, &QSpinBox::setEnabled);
    auto* layout = new QGridLayout(box);
    layout->addWidget(all, 0, 0, 1, 3);
    layout->addWidget(first, 1, 0);
    layout->addWidget(count, 1, 1);
    layout->addWidget(new QLabel(after, box), 1, 2);
    return box;
}

} // namespace

TDestTableDlg::TDestTableDlg(const QString& proposedName, QSettings& settings, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_file(new QLineEdit(this)),
      m_types(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("DestTableDlg"));
    setWindowTitle(QStringLiteral("Destination Table Properties"));
    m_file->setObjectName(QStringLiteral("DestFile"));
    auto* typeBox = new QGroupBox(QStringLiteral(" &Table Type "), this);
    auto* typeLayout = new QVBoxLayout(typeBox);
    // The enum value doubles as the button id, so checkedId converts straight back to ExportType.
    const std::pair<ExportType, const char*> types[] = {{ExportType::Paradox, "  &Paradox  "},
                                                        {ExportType::DBase, "  &DBase  "},
                                                        {ExportType::Ascii, "  &ASCII"}};
    for (const auto& [type, caption] : types) {
        auto* radio = new QRadioButton(QString::fromLatin1(caption), typeBox);
        radio->setObjectName(QStringLiteral("Type%1").arg(int(type)));
        m_types->addButton(radio, int(type));
        typeLayout->addWidget(radio);
    }
    auto* counts =
        countBox(QStringLiteral(" &Record count to export "),
                 QStringLiteral("records from current position  "), m_all, m_first, m_count, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buddyLabel(QStringLiteral("&Select destination table:  "), m_file, this));
    layout->addLayout(fileRow(m_file, this, [this] { browse(); }));
    layout->addWidget(typeBox);
    layout->addWidget(counts);
    layout->addWidget(okCancel(this, m_ok));

    // A saved id with no button leaves every radio unchecked, and type() then reads ExportType(0).
    setType(ExportType(
        m_settings.value(QStringLiteral("DestTableDlg/Type"), int(ExportType::Paradox)).toInt()));
    m_count->setValue(m_settings.value(QStringLiteral("DestTableDlg/Count"), 1).toInt());
    // Only First needs setting, since countBox already checked All.
    if (m_settings.value(QStringLiteral("DestTableDlg/First"), false).toBool())
        m_first->setChecked(true);
    const QString folder =
        m_settings.value(QStringLiteral("DestTableDlg/Folder"), QDir::homePath()).toString();
    // The proposed name is joined to the saved folder, the home folder the first time, and given
    // the extension of the restored type.
    setFileName(transfer::withExtension(QDir(folder).filePath(proposedName), type()));
    // idClicked fires only on an operator click, so setType called from code leaves the name
    // alone.
    connect(m_types, &QButtonGroup::idClicked, this,
            [this](int id) { setFileName(transfer::withExtension(fileName(), ExportType(id))); });
    connect(m_file, &QLineEdit::textChanged, this, &TDestTableDlg::updateOk);
    // Needed once by hand, since textChanged was connected only after the first name was set.
    updateOk();
    // Qt's own record of the place keeps the window frame apart and puts
    // the dialog back on a screen that is there.
    restoreGeometry(m_settings.value(QStringLiteral("DestTableDlg/Geometry")).toByteArray());
}

QString TDestTableDlg::fileName() const
{
    return m_file->text();
}

void TDestTableDlg::setFileName(const QString& name)
{
    if (name != m_file->text())
        m_file->setText(name);
}

ExportType TDestTableDlg::type() const
{
    // checkedId is -1 when nothing is checked; clamping turns that into ExportType(0).
    return ExportType(std::max(m_types->checkedId(), 0));
}

void TDestTableDlg::setType(ExportType type)
{
    // An id outside the group, such as a stale saved value, gives a null button and is ignored.
    if (QAbstractButton* b = m_types->button(int(type)))
        b->setChecked(true);
}

// Empty means all records; otherwise the spin value, at least 1 by its range.
std::optional<int> TDestTableDlg::firstCount() const
{
    return m_first->isChecked() ? std::optional<int>(m_count->value()) : std::nullopt;
}

// Checking one radio unchecks the other; the count is touched only when given, so choosing All
// keeps the last count for later.
void TDestTableDlg::setFirstCount(std::optional<int> count)
{
    (count ? m_first : m_all)->setChecked(true);
    if (count)
        m_count->setValue(*count);
}

void TDestTableDlg::updateOk()
{
    // A name of only spaces counts as no name.
    m_ok->setEnabled(!m_file->text().trimmed().isEmpty());
}

void TDestTableDlg::browse()
{
    // Overwriting is asked about in done(), so the file dialog's own prompt is switched off to
    // avoid asking twice.
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Browse files"), fileName(),
        QStringLiteral("Paradox files (*.db *.DB);;DBase files (*.dbf *.DBF);;ASCII files (*.txt "
                       "*.TXT);;All files (*)"),
        nullptr, QFileDialog::DontConfirmOverwrite);
    // An empty path means the operator cancelled.
    if (path.isEmpty())
        return;
    setFileName(path);
    // An extension typeOfFile does not know leaves the checked type as it was.
    if (const auto type = transfer::typeOfFile(path))
        setType(*type);
}

void TDestTableDlg::done(int result)
{
    // Returning without QDialog::done keeps the dialog open, so any answer other than Yes sends
    // the operator back to the form.
    if (result == QDialog::Accepted) {
        if (QFileInfo::exists(fileName()) &&
            QMessageBox::warning(
                this, windowTitle(),
                QStringLiteral("File %1 already exists. Do you want to replace it?")
                    .arg(fileName()),
                QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
            return;
        // The folder saved is the chosen file's directory, where the next proposed name will land.
        m_settings.setValue(QStringLiteral("DestTableDlg/Type"), int(type()));
        m_settings.setValue(QStringLiteral("DestTableDlg/Folder"), QFileInfo(fileName()).path());
        m_settings.setValue(QStringLiteral("DestTableDlg/First"), m_first->isChecked());
        m_settings.setValue(QStringLiteral("DestTableDlg/Count"), m_count->value());
    }
    // The window place is kept on every close, Cancel included.
    m_settings.setValue(QStringLiteral("DestTableDlg/Geometry"), saveGeometry());
    QDialog::done(result);
}

// sourceFields lists a source file's fields; it runs only when the mapping panel opens for a file
// not yet mapped, and it may throw Error.
TSrcTableDlg::TSrcTableDlg(const QString& destinationTable, const QStringList& destinationFields,
                           std::function<QStringList(const QString&)> sourceFields,
                           QSettings& settings, QWidget* parent)
    : QDialog(parent), m_destinationFields(destinationFields),
      m_sourceFields(std::move(sourceFields)), m_settings(settings), m_file(new QLineEdit(this)),
      m_mode(new QComboBox(this)),
      m_mappings(new QPushButton(QStringLiteral("&Mappings >>"), this)), m_panel(new QWidget(this)),
      m_grid(new QTableWidget(0, 2, m_panel))
{
    setObjectName(QStringLiteral("SrcTableDlg"));
    setWindowTitle(QStringLiteral("Import to %1").arg(destinationTable));
    m_file->setObjectName(QStringLiteral("SrcFile"));
    m_mode->setObjectName(QStringLiteral("ImportMode"));
    // The order must follow ImportMode's values, because mode() and setMode() convert through the
    // combo index.
    m_mode->addItems(
        {QStringLiteral("Append"), QStringLiteral("Update"), QStringLiteral("AppendUpdate")});
    m_mappings->setObjectName(QStringLiteral("MappingsBtn"));
    m_grid->setObjectName(QStringLiteral("MappingGrid"));
    m_grid->setHorizontalHeaderLabels({QStringLiteral("Source"), QStringLiteral("Destination")});
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setMinimumSize(320, 200);
    auto* counts = countBox(QStringLiteral(" &Record count to import "), QStringLiteral("records "),
                            m_all, m_first, m_count, this);
    auto* panel = new QVBoxLayout(m_panel);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->addWidget(buddyLabel(QStringLiteral("&Field mappings:"), m_grid, m_panel));
    panel->addWidget(m_grid);
    // The panel starts hidden; toggleMappings shows it and builds the grid only when needed.
    m_panel->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buddyLabel(QStringLiteral("&Select source table:"), m_file, this));
    layout->addLayout(fileRow(m_file, this, [this] { browse(); }));
    layout->addWidget(buddyLabel(QStringLiteral("Import &mode:"), m_mode, this));
    layout->addWidget(m_mode);
    layout->addWidget(counts);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_mappings);
    buttons->addWidget(okCancel(this, m_ok), 1);
    layout->addLayout(buttons);
    layout->addWidget(m_panel, 1);

    // Only the count is restored, so each time the dialog opens with All checked; the saved folder
    // serves browse alone.
    m_count->setValue(m_settings.value(QStringLiteral("SrcTableDlg/Count"), 1).toInt());
    connect(m_file, &QLineEdit::textChanged, this, &TSrcTableDlg::updateButtons);
    connect(m_mappings, &QPushButton::clicked, this, &TSrcTableDlg::toggleMappings);
    // Drops are taken on the dialog itself and, through the event filter, on the file edit.
    setAcceptDrops(true);
    m_file->installEventFilter(this);
    // Sets the buttons for the initial empty name, which leaves OK and Mappings disabled.
    updateButtons();
}

QString TSrcTableDlg::fileName() const
{
    return m_file->text();
}

void TSrcTableDlg::setFileName(const QString& name)
{
    m_file->setText(name);
}

ImportMode TSrcTableDlg::mode() const
{
    return ImportMode(m_mode->currentIndex());
}

void TSrcTableDlg::setMode(ImportMode mode)
{
    m_mode->setCurrentIndex(int(mode));
}

// Zero stands for all records; the spin box never yields it, as its minimum is 1.
int TSrcTableDlg::count() const
{
    return m_first->isChecked() ? m_count->value() : 0;
}

// Empty until the grid has been built once; afterwards the grid is read even if the panel was
// closed again.
QStringList TSrcTableDlg::mapping() const
{
    if (!m_mapped)
        return {};
    std::vector<MappingRow> rows;
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        // A row whose cell holds no combo gives an empty destination.
        auto* destination = qobject_cast<QComboBox*>(m_grid->cellWidget(r, 1));
        rows.push_back(
            {m_grid->item(r, 0)->text(), destination ? destination->currentText() : QString()});
    }
    return transfer::mappingList(rows);
}

void TSrcTableDlg::toggleMappings()
{
    m_panelOpen = !m_panelOpen;
    if (!m_panelOpen) {
        m_panel->hide();
        m_mappings->setText(QStringLiteral("&Mappings >>"));
        // updateGeometry followed by adjustSize lets the dialog shrink back once the panel is
        // gone.
        m_panel->updateGeometry();
    } else {
        // Rebuilt only when there is no grid yet or the file name changed, so reopening for the
        // same file keeps the operator's edits.
        if (!m_mapped || m_mappedSource != fileName())
            buildMapping();
        m_panel->show();
        m_mappings->setText(QStringLiteral("<< &Mappings"));
    }
    updateButtons();
    adjustSize();
}

void TSrcTableDlg::buildMapping()
{
    QStringList sourceFields;
    // The source may be a large Paradox or text table: the operator waits.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The wait cursor is restored on both paths; on an error the previous grid and m_mapped stay
    // as they were, and the panel still opens.
    try {
        sourceFields = m_sourceFields(fileName());
    } catch (const Error& e) {
        QApplication::restoreOverrideCursor();
        QMessageBox::critical(this, windowTitle(), e.text());
        return;
    }
    QApplication::restoreOverrideCursor();
    // Old rows are cleared before the new mapping is filled in.
    m_grid->setRowCount(0);
    for (const MappingRow& row : transfer::buildMapping(sourceFields, m_destinationFields)) {
        const int r = m_grid->rowCount();
        m_grid->insertRow(r);
        auto* source = new QTableWidgetItem(row.source);
        // The source column is read-only; only the destination combo can be changed.
        source->setFlags(source->flags() & ~Qt::ItemIsEditable);
        m_grid->setItem(r, 0, source);
        auto* destination = new QComboBox(m_grid);
        // The first entry is blank, meaning no destination; setCurrentText with a name not in the
        // list leaves that blank entry selected.
        destination->addItems(QStringList{QString()} + m_destinationFields);
        destination->setCurrentText(row.destination);
        m_grid->setCellWidget(r, 1, destination);
    }
    // Records which file the grid was built for, so toggleMappings can tell when a rebuild is due.
    m_mappedSource = fileName();
    m_mapped = true;
}

void TSrcTableDlg::updateButtons()
{
    const bool named = !m_file->text().trimmed().isEmpty();
    m_ok->setEnabled(named);
    // Mappings stays usable while the panel is open even with the name cleared, so the panel can
    // still be closed.
    m_mappings->setEnabled(named || m_panelOpen);
}

void TSrcTableDlg::browse()
{
    // Starts in the last import folder; with no saved folder the file dialog picks its own start.
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("Browse files"),
        m_settings.value(QStringLiteral("SrcTableDlg/Folder")).toString(),
        QStringLiteral("Paradox or DBase files (*.db *.dbf *.DB *.DBF);;ASCII files (*.txt "
                       "*.TXT);;All files (*)"));
    if (!path.isEmpty())
        setFileName(path);
}

// The drag is accepted only when its first URL is a local file.
void TSrcTableDlg::dragEnterEvent(QDragEnterEvent* event)
{
    if (!droppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TSrcTableDlg::dropEvent(QDropEvent* event)
{
    const QString file = droppedFile(event->mimeData());
    if (file.isEmpty())
        return;
    setFileName(file);
    event->acceptProposedAction();
}

// Only the first URL counts, so several dropped files name just the first, and a non-local URL
// gives an empty string.
QString TSrcTableDlg::droppedFile(const QMimeData* data)
{
    const QList<QUrl> urls = data->urls();
    return !urls.isEmpty() && urls.front().isLocalFile() ? urls.front().toLocalFile() : QString();
}

// A file dropped on the edit names the source; the edit itself would paste
// the dragged text (a file:// address) into what it holds.
bool TSrcTableDlg::eventFilter(QObject* watched, QEvent* event)
{
    // The edit must accept DragEnter and DragMove as well, or the drop never reaches it.
    const bool drag = event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove;
    if (watched != m_file || (!drag && event->type() != QEvent::Drop))
        return QDialog::eventFilter(watched, event);
    // QDragEnterEvent and QDragMoveEvent both derive from QDropEvent, so this cast holds for all
    // three event types.
    auto* drop = static_cast<QDropEvent*>(event);
    const QString file = droppedFile(drop->mimeData());
    // A drag carrying no local file falls through to the edit's normal handling.
    if (file.isEmpty())
        return QDialog::eventFilter(watched, event);
    if (!drag)
        setFileName(file);
    drop->acceptProposedAction();
    // Returning true keeps the edit from handling the event itself.
    return true;
}

void TSrcTableDlg::done(int result)
{
    if (result == QDialog::Accepted) {
        // A missing file keeps the dialog open after the error box.
        if (!QFileInfo::exists(fileName())) {
            QMessageBox::critical(this, windowTitle(),
                                  QStringLiteral("File %1 does not exist").arg(fileName()));
            return;
        }
        // The folder and count are saved only on acceptance; a cancelled dialog leaves the
        // previous values.
        m_settings.setValue(QStringLiteral("SrcTableDlg/Folder"), QFileInfo(fileName()).path());
        m_settings.setValue(QStringLiteral("SrcTableDlg/Count"), m_count->value());
    }
    QDialog::done(result);
}

} // namespace kelvo::ledgerton
