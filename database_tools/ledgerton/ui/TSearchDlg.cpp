/*
 * Builds the Search and Replace dialog: two line edits prefilled with the texts passed in, a
 * warning label, and OK/Cancel buttons wired to accept and reject. The two getters read the edits
 * directly, so they return whatever the operator typed when the dialog closed.
 */
#include "database_tools/ledgerton/ui/TSearchDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvo::ledgerton {

// The edits are made in the initializer list with the dialog as parent, so the dialog owns and
// deletes them.
TSearchDlg::TSearchDlg(const QString& search, const QString& replacement, QWidget* parent)
    : QDialog(parent), m_search(new QLineEdit(search, this)),
      m_replace(new QLineEdit(replacement, this))
{
    setObjectName(QStringLiteral("SearchDlg"));
    setWindowTitle(QStringLiteral("Search and Replace"));
    m_search->setObjectName(QStringLiteral("EditSearch"));
    m_replace->setObjectName(QStringLiteral("EditReplace"));
    // The form layout has no parent here; it becomes owned once addLayout hands it to the dialog's
    // main layout.
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Search for:"), m_search);
    form->addRow(QStringLiteral("Replace with:"), m_replace);
    auto* warning = new QLabel(
        QStringLiteral("Warning: this function changes every record of the table and can damage "
                       "the database. Save the data folder first. The search is case sensitive "
                       "and also replaces parts of words."),
        this);
    warning->setWordWrap(true);
    // Both buttons are parented to the box, which the dialog owns.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OkBtn"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CancelBtn"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(warning);
    layout->addWidget(buttons);
}

QString TSearchDlg::searchText() const
{
    return m_search->text();
}

QString TSearchDlg::replaceText() const
{
    return m_replace->text();
}

} // namespace kelvo::ledgerton
