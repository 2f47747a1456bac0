#pragma once

#include "database_tools/ledgerton/engine/TableTransfer.h"

#include <QDialog>
#include <functional>
#include <optional>

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QMimeData;
class QPushButton;
class QRadioButton;
class QSettings;
class QSpinBox;
class QTableWidget;
class QWidget;

namespace kelvo {

namespace ledgerton {

// "Destination Table Properties": where an export goes, its type and how
// many records. It opens where it was last closed.
class TDestTableDlg final : public QDialog
{
    Q_OBJECT
public:
    TDestTableDlg(const QString& proposedName, QSettings& settings, QWidget* parent);

    QString fileName() const;
    void setFileName(const QString& name);
    ExportType type() const;
    void setType(ExportType type);
    // Nothing for all records.
    std::optional<int> firstCount() const;
    void setFirstCount(std::optional<int> count);

    void done(int result) override;

private:
    void browse();
    void updateOk();

    QSettings& m_settings;
    QLineEdit* m_file;
    QButtonGroup* m_types;
    QRadioButton* m_all;
    QRadioButton* m_first;
    QSpinBox* m_count;
    QPushButton* m_ok;
};

// The source of an import: the file, the mode, the record count and the
// field mapping.
class TSrcTableDlg final : public QDialog
{
    Q_OBJECT
public:
    // sourceFields: the field names of a source file (throws kelvo::Error).
    TSrcTableDlg(const QString& destinationTable, const QStringList& destinationFields,
                 std::function<QStringList(const QString&)> sourceFields, QSettings& settings,
                 QWidget* parent);

    QString fileName() const;
    void setFileName(const QString& name);
    ImportMode mode() const;
    void setMode(ImportMode mode);
    int count() const; // 0: all
    // The mapping handed on: empty when the panel was never opened.
    QStringList mapping() const;
    // "&Mappings >>" / "<< &Mappings".
    void toggleMappings();
    QTableWidget* mappingGrid() const { return m_grid; }

    void done(int result) override;

protected:
    // A table file dropped on the dialog becomes the source.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void browse();
    void buildMapping();
    void updateButtons();
    // The local file a drag carries; empty for anything else.
    static QString droppedFile(const QMimeData* data);

    QStringList m_destinationFields;
    std::function<QStringList(const QString&)> m_sourceFields;
    QSettings& m_settings;
    QLineEdit* m_file;
    QComboBox* m_mode;
    QRadioButton* m_all;
    QRadioButton* m_first;
    QSpinBox* m_count;
    QPushButton* m_mappings;
    QPushButton* m_ok;
    QWidget* m_panel;
    QTableWidget* m_grid;
    QString m_mappedSource;
    bool m_mapped = false;
    bool m_panelOpen = false;
};

} // namespace ledgerton

} // namespace kelvo
