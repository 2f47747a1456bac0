/*
 * Shows one database in an MDI window: a list of its tables on the left and, on the right, an
 * index chooser over a grid whose CursorTableModel reads the browser's table1 cursor. Choosing a
 * table opens it through TableBrowser, refills both lists and calls showData, which stores edits,
 * reloads the model and emits dataChanged for the main window. Every browser operation goes
 * through run, which shows a wait cursor and turns an Error into a message box, or into a line on
 * standard error once unattended. m_filling is set while lists and grid are refilled so their
 * change signals neither reopen a table nor move the cursor.
 */
#include "database_tools/ledgerton/ui/TMDIChild.h"

#include "database_tools/ledgerton/engine/SourceTable.h"
#include "database_tools/ledgerton/engine/TableBrowser.h"
#include "database_tools/ledgerton/ui/CursorTableModel.h"
#include "database_tools/ledgerton/ui/FieldEditors.h"
#include "database_tools/ledgerton/ui/TransferDialogs.h"
#include "platform/core/Error.h"
#include "platform/core/StandardError.h"
#include "platform/dbase/Cursor.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QSettings>
#include <QShortcut>
#include <QSplitter>
#include <QStyle>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>
#include <optional>

namespace kelvo::ledgerton {

// The model is built on table1 from the start; the table list stays empty until setDatabase is
// called.
TMDIChild::TMDIChild(dbase::Session& session, CursorRegistry& registry, QSettings& settings,
                     QWidget* parent)
    : QWidget(parent), m_session(session), m_settings(settings),
      m_browser(std::make_unique<TableBrowser>(session, registry)), m_splitter(new QSplitter(this)),
      m_tables(new QTableWidget(0, 2, m_splitter)), m_index(new QComboBox), m_grid(new QTableView),
      m_model(new CursorTableModel(m_browser->table1(), this))
{
    setObjectName(QStringLiteral("MDIChild"));
    // Deleted on close, so closeEvent is the last point to post edits; the destructor then stores
    // the list width.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(m_browser->caption());
    m_tables->setObjectName(QStringLiteral("TablesGrid"));
    m_tables->setHorizontalHeaderLabels({QString(), QStringLiteral("TABNAME")});
    m_tables->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tables->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tables->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tables->verticalHeader()->hide();
    m_tables->horizontalHeader()->setStretchLastSection(true);
    m_tables->setColumnWidth(0, 28);
    m_tables->setIconSize(QSize(16, 16));
    m_index->setObjectName(QStringLiteral("DBIndexCombo1"));
    m_grid->setObjectName(QStringLiteral("rxDBGrid2"));
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    // The grid's own edit triggers are kept as an int so openTableAt can restore them after a
    // read-only table.
    m_editTriggers = int(m_grid->editTriggers());

    auto* right = new QWidget(m_splitter);
    auto* indexRow = new QHBoxLayout;
    indexRow->addWidget(new QLabel(QStringLiteral("Index:  "), right));
    indexRow->addWidget(m_index, 1);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addLayout(indexRow);
    rightLayout->addWidget(m_grid, 1);
    m_splitter->addWidget(m_tables);
    m_splitter->addWidget(right);
    // The table list width comes from the settings, 200 by default, and is written back in the
    // destructor.
    m_splitter->setSizes(
        {m_settings.value(QStringLiteral("MDIChild/TableListWidth"), 200).toInt(), 600});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_splitter);
    resize(760, 420);
    connectSignals();
}

void TMDIChild::connectSignals()
{
    // currentCellChanged passes the new row first, so this one-argument lambda receives it.
    connect(m_tables, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (!m_filling)
            openTableAt(row);
    });
    connect(m_tables, &QTableWidget::cellDoubleClicked, this,
            [this](int row) { openTableAt(row); });
    // Enter in the list opens the table again, as a double-click does.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* open = new QShortcut(QKeySequence(key), m_tables);
        open->setContext(Qt::WidgetShortcut);
        connect(open, &QShortcut::activated, this, [this] { openTableAt(m_tables->currentRow()); });
    }
    connect(m_index, &QComboBox::textActivated, this, [this](const QString& name) {
        // run catches the Error of a refused index name; showData runs either way.
        run([&] { m_browser->setIndexName(name); });
        showData();
    });
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // Skipped during a reload, where showData's setCurrentIndex moves the current row
                // itself.
                if (m_filling || !current.isValid())
                    return;
                // Leaving a new row posts it, or drops it when nobody changed it: the
                // grid then shows the rows as they are.
                const bool wasNew = m_browser->table1().state() == dbase::Cursor::State::Insert;
                run([&] { m_model->moveCursorTo(current.row()); });
                // Queued, so the reload runs after this handler has finished moving the cursor.
                if (wasNew)
                    QMetaObject::invokeMethod(this, &TMDIChild::showData, Qt::QueuedConnection);
                emit dataChanged();
            });
    connect(m_grid, &QTableView::doubleClicked, this, &TMDIChild::editCell);
    // Ctrl+Del in the grid deletes the row, as the navigator does: after asking.
    auto* deleteRow = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete), m_grid);
    deleteRow->setContext(Qt::WidgetShortcut);
    connect(deleteRow, &QShortcut::activated, this, &TMDIChild::deleteCurrentRow);
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        // Orders by the clicked column; showData makes titles clickable only when titlesOrder
        // allows it, and the index list is refilled to show the resulting index.
        run([&] { m_browser->orderByTitle(column); });
        fillIndexList();
        showData();
    });
    connect(m_model, &CursorTableModel::editFailed, this, &TMDIChild::showError);
    // Queued: after a posted edit the grid reloads from the event loop, not inside the model's own
    // signal.
    connect(m_model, &CursorTableModel::posted, this, &TMDIChild::showData, Qt::QueuedConnection);
    m_browser->setReopenedHandler(
        [this] { QMetaObject::invokeMethod(this, &TMDIChild::showData, Qt::QueuedConnection); });
}

TMDIChild::~TMDIChild()
{
    // value(0) gives 0 if the splitter has no sizes.
    m_settings.setValue(QStringLiteral("MDIChild/TableListWidth"), m_splitter->sizes().value(0));
}

void TMDIChild::setDatabase(const QString& name)
{
    // An Error thrown here reaches openDatabase, which deletes this window.
    m_browser->setDatabase(name);
    setWindowTitle(m_browser->caption());
    fillTableList();
    // Selecting the first row fires currentCellChanged, which opens the first table because
    // m_filling is false here.
    if (m_tables->rowCount() > 0)
        m_tables->setCurrentCell(0, 1);
}

dbase::Cursor& TMDIChild::currentData()
{
    return m_browser->table1();
}

void TMDIChild::fillTableList()
{
    m_filling = true;
    // The current row is kept by number across the rebuild, so it stays in place while the names
    // keep their order.
    const int current = m_tables->currentRow();
    m_tables->setRowCount(0);
    for (const QString& name : m_browser->tableNames()) {
        const int row = m_tables->rowCount();
        m_tables->insertRow(row);
        const bool missing = m_browser->isMissing(name);
        // Missing tables get an error icon, others a file icon; the flag is also kept in the
        // item's UserRole.
        auto* pict = new QTableWidgetItem(
            style()->standardIcon(missing ? QStyle::SP_MessageBoxCritical : QStyle::SP_FileIcon),
            QString());
        pict->setData(Qt::UserRole, missing);
        m_tables->setItem(row, 0, pict);
        m_tables->setItem(row, 1, new QTableWidgetItem(name));
    }
    // Restored under m_filling, so setting the row again does not reopen the table.
    if (current >= 0 && current < m_tables->rowCount())
        m_tables->setCurrentCell(current, 1);
    m_filling = false;
}

void TMDIChild::fillIndexList()
{
    m_index->clear();
    m_index->addItems(m_browser->indexNames());
    const QString name = m_browser->table1().indexName();
    // With no index name on the cursor, the combo shows the browser's default index entry.
    m_index->setCurrentText(name.isEmpty() ? QString::fromLatin1(TableBrowser::kDefaultIndex)
                                           : name);
}

void TMDIChild::showError(const QString& text)
{
    // Once unattended, the error text goes to standard error and no box opens.
    if (m_unattended) {
        tellStandardError(QStringLiteral("Database Error: ") + text);
        return;
    }
    QMessageBox::critical(this, QStringLiteral("Database Error"), text);
}

template <typename F> void TMDIChild::run(F&& operation)
{
    // The cursor is restored before the error box, on both paths, so the box is not shown under
    // the wait cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        operation();
        QApplication::restoreOverrideCursor();
    } catch (const Error& e) {
        QApplication::restoreOverrideCursor();
        showError(e.text());
    }
}

void TMDIChild::reportDamage()
{
    const QStringList reports = m_browser->damageReports();
    if (!reports.isEmpty())
        QMessageBox::warning(this, QStringLiteral("Database Error"),
                             reports.join(QStringLiteral("\n\n")));
}

void TMDIChild::openTableAt(int row)
{
    // Rows outside the browser's table names, e.g. -1 when nothing is current, are ignored.
    if (row < 0 || row >= m_browser->tableNames().size())
        return;
    bool opened = false;
    // opened becomes true only if openTable returned; a failure still refreshes lists and grid but
    // reports no damage.
    run([&] {
        m_browser->openTable(m_browser->tableNames().at(row));
        opened = true;
    });
    fillTableList();
    fillIndexList();
    // A table that cannot be changed is shown read-only.
    m_grid->setEditTriggers(m_browser->readOnlyReason().isEmpty()
                                ? QAbstractItemView::EditTriggers(m_editTriggers)
                                : QAbstractItemView::NoEditTriggers);
    showData();
    if (opened)
        reportDamage();
}

void TMDIChild::showData()
{
    // Whatever changed the rows, a Paradox table's file gets the change now.
    run([&] { m_browser->storeEdits(); });
    m_filling = true;
    // The reload forgets the current cell: the column the operator works in stays.
    const int column = std::max(m_grid->currentIndex().column(), 0);
    // Number formats, uneditable rows and title clicking are set before reload so the reloaded
    // rows use them.
    m_model->setWholeNumbers(m_browser->wholeNumberFields());
    m_model->setUneditableRows(m_browser->uneditableRows());
    m_grid->horizontalHeader()->setSectionsClickable(m_browser->titlesOrder());
    m_model->reload();
    const int row = m_model->currentRow();
    // Only a non-negative model row is selected and scrolled to.
    if (row >= 0) {
        m_grid->setCurrentIndex(m_model->index(row, column));
        // Once the rows are laid out anew: a new row after the last stays in sight.
        QMetaObject::invokeMethod(
            this, [this] { m_grid->scrollTo(m_grid->currentIndex()); }, Qt::QueuedConnection);
    }
    m_filling = false;
    emit dataChanged();
}

void TMDIChild::closeEvent(QCloseEvent* event)
{
    // What is typed in a cell still being edited belongs to the row that is
    // posted now: committed later, it would land on the rows as they were.
    const QModelIndex editing = m_grid->currentIndex();
    if (QWidget* editor = m_grid->indexWidget(editing)) {
        QAbstractItemDelegate* delegate = m_grid->itemDelegateForIndex(editing);
        emit delegate->commitData(editor);
        emit delegate->closeEditor(editor);
    }
    dbase::Cursor& data = m_browser->table1();
    // postPending runs only on an open cursor; storeEdits runs either way, and an Error from
    // either is shown without stopping the close.
    run([&] {
        if (data.isOpen())
            data.postPending();
        m_browser->storeEdits();
    });
    QWidget::closeEvent(event);
}

void TMDIChild::searchAndReplace(const QString& search, const QString& replacement)
{
    run([&] { m_browser->searchAndReplace(search, replacement); });
    showData();
}

void TMDIChild::reindex()
{
    QString dropped;
    // dropped stays empty if reindex throws, so no warning follows the error box; pack below works
    // the same way.
    run([&] { dropped = m_browser->reindex(); });
    fillIndexList();
    showData();
    reportDroppedTags(QStringLiteral("Reindex"), dropped);
}

void TMDIChild::pack()
{
    QString dropped;
    run([&] { dropped = m_browser->pack(); });
    fillIndexList();
    showData();
    reportDroppedTags(QStringLiteral("Pack"), dropped);
}

void TMDIChild::reportDroppedTags(const QString& title, const QString& dropped)
{
    if (!dropped.isEmpty())
        QMessageBox::warning(this, title, dropped);
}

void TMDIChild::exportData()
{
    QString proposed;
    try {
        proposed = m_browser->proposedExportName();
    } catch (const Error& e) {
        return showError(e.text());
    }
    TDestTableDlg dialog(proposed, m_settings, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Stays empty when exportTo throws: the grid still refreshes, but no report is shown.
    std::optional<ExportResult> written;
    run([&] {
        written = m_browser->exportTo(dialog.fileName(), dialog.type(), dialog.firstCount());
    });
    showData();
    if (!written)
        return;
    // A report with left-out items is a warning, otherwise plain information.
    if (written->leftOut.isEmpty())
        QMessageBox::information(this, QStringLiteral("Export Data"), written->report());
    else
        QMessageBox::warning(this, QStringLiteral("Export Data"), written->report());
}

void TMDIChild::importData()
{
    // Without a selected table there is nothing to import into.
    if (m_browser->selectedTable().isEmpty())
        return;
    TSrcTableDlg dialog(
        m_browser->selectedTable(), m_browser->fieldNames(),
        [this](const QString& path) { return sourceFieldNames(m_session, path); }, m_settings,
        this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    std::optional<ImportResult> result;
    run([&] {
        result = m_browser->importFrom(dialog.fileName(), dialog.mode(), dialog.count(),
                                       dialog.mapping());
    });
    showData();
    if (!result)
        return;
    // Nothing is left out unseen: the counts, and every rejected row named.
    const QString report = result->report(m_browser->selectedTable());
    // Any rejected row makes the report a warning.
    if (result->rejected > 0)
        QMessageBox::warning(this, QStringLiteral("Import Data"), report);
    else
        QMessageBox::information(this, QStringLiteral("Import Data"), report);
}

void TMDIChild::deleteCurrentRow()
{
    dbase::Cursor& data = m_browser->table1();
    // Short-circuits: a closed or empty cursor returns before the question is asked.
    if (!data.isOpen() || data.isEmpty() ||
        QMessageBox::question(this, windowTitle(), QStringLiteral("Delete record?")) !=
            QMessageBox::Yes)
        return;
    run([&] { data.deleteRecord(); });
    showData();
}

void TMDIChild::editCell(const QModelIndex& index)
{
    dbase::Cursor& data = m_browser->table1();
    if (!index.isValid() || !data.isOpen())
        return;
    // Other cells are edited in place by the grid, whose editor this must not disturb.
    const char type = data.fieldDefs()[std::size_t(index.column())].type;
    // Only types 'M', 'G' and 'B' open a dialog; every other type returns here.
    if (type != 'M' && type != 'G' && type != 'B')
        return;
    run([&] {
        // The cursor moves to the double-clicked row before the dialog reads the field.
        m_model->moveCursorTo(index.row());
        const dbase::FieldDef& field = data.fieldDefs()[std::size_t(index.column())];
        if (field.type == 'M') {
            TStrEditDlg editor(data, field.name, this, &m_settings);
            if (editor.exec() == QDialog::Accepted)
                data.post();
        } else if (field.type == 'G') {
            TPictEditDlg editor(data, field.name, this);
            // 'G' posts only when the cursor has left Browse, while 'M' posts whenever accepted
            // and 'B' only views.
            if (editor.exec() == QDialog::Accepted && data.state() != dbase::Cursor::State::Browse)
                data.post();
        } else if (field.type == 'B') {
            TBlobViewDlg viewer(data, field.name, m_settings, this);
            viewer.exec();
        }
    });
    // Reloads after every branch, also after a cancel or an Error.
    showData();
}

} // namespace kelvo::ledgerton
