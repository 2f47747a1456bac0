#pragma once

#include "studio_common/ui/StudioDialog.h"

#include <QMap>

class QLineEdit;
class QPlainTextEdit;

namespace kelvo {

namespace dbase {
class Cursor;
}

namespace quillon {

// The item view: the library's current row, read-only, shown by "Info".
class TInfoForm final : public StudioDialog
{
    Q_OBJECT
public:
    TInfoForm(dbase::Cursor& library, QWidget* mainWindow);

    // The shown text of a field (ARTIST, ... INFORMAT).
    QString shown(const QString& field) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showCurrentRow();

    dbase::Cursor& m_library;
    QMap<QString, QLineEdit*> m_fields;
    QPlainTextEdit* m_information;
};

} // namespace quillon

} // namespace kelvo
