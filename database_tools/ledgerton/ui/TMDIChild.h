#pragma once

#include <QWidget>

class QComboBox;
class QSettings;
class QSplitter;
class QTableView;
class QTableWidget;

namespace kelvo {

class CursorRegistry;
class TableBrowser;
namespace dbase {
class Cursor;
class Session;
} // namespace dbase

namespace ledgerton {

class CursorTableModel;

// A database window: the tables of one database on the left, the records
// of the selected one in an editable grid on the right. The main window's
// Tools run on it. Every error is shown in a box and leaves the window in
// a state it can show.
class TMDIChild final : public QWidget
{
    Q_OBJECT
public:
    TMDIChild(dbase::Session& session, CursorRegistry& registry, QSettings& settings,
              QWidget* parent = nullptr);
    ~TMDIChild() override;

    // Throws kelvo::Error when the database cannot be listed.
    void setDatabase(const QString& name);
    TableBrowser& browser() { return *m_browser; }
    dbase::Cursor& currentData();
    QTableWidget* tablesGrid() const { return m_tables; }
    QTableView* grid() const { return m_grid; }
    QComboBox* indexCombo() const { return m_index; }

    // Opens the table at a row of the list.
    void openTableAt(int row);
    void searchAndReplace(const QString& search, const QString& replacement);
    void reindex();
    void pack();
    void exportData();
    void importData();
    // Shows the cursor's rows again (after its owner moved or changed them).
    void showData();
    // The field editor for a grid cell, by the field's type.
    void editCell(const QModelIndex& index);
    // Deletes the current row once the operator confirmed it.
    void deleteCurrentRow();
    // Nobody is at the program (it ends by a signal or the session's end):
    // an error goes to standard error, as a box would wait for ever.
    void setUnattended() { m_unattended = true; }

signals:
    // The current data changed state, row or count.
    void dataChanged();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Names the index tags a reindex or pack left out, and why.
    void reportDroppedTags(const QString& title, const QString& dropped);
    void connectSignals();
    void fillTableList();
    void fillIndexList();
    void showError(const QString& text);
    void reportDamage();
    // Runs one operation with the hourglass cursor; an error is shown.
    template <typename F> void run(F&& operation);

    dbase::Session& m_session;
    QSettings& m_settings;
    std::unique_ptr<TableBrowser> m_browser;
    QSplitter* m_splitter;
    QTableWidget* m_tables;
    QComboBox* m_index;
    QTableView* m_grid;
    CursorTableModel* m_model;
    int m_editTriggers;
    bool m_filling = false;
    bool m_unattended = false;
};

} // namespace ledgerton

} // namespace kelvo
