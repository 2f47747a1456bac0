/*
 * A folder picker: a read-only line edit with a "..." button. The children's object names are the
 * widget's name plus "Text" or "Button". The button emits beforeDialog, then opens the folder
 * dialog at the current text. A non-empty choice updates the text and emits folderChosen.
 */
#include "database_tools/wirrel/ui/FolderEdit.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

namespace kelvo::wirrel {

FolderEdit::FolderEdit(const QString& objectName, QWidget* parent)
    : QWidget(parent), m_edit(new QLineEdit(this)), m_button(new QToolButton(this))
{
    setObjectName(objectName);
    m_edit->setReadOnly(true);
    m_edit->setObjectName(objectName + QStringLiteral("Text"));
    m_button->setText(QStringLiteral("..."));
    m_button->setObjectName(objectName + QStringLiteral("Button"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_button);
    connect(m_button, &QToolButton::clicked, this, &FolderEdit::choose);
}

QString FolderEdit::text() const
{
    return m_edit->text();
}

void FolderEdit::setText(const QString& text)
{
    // The window's refresh sets the text often, so an unchanged text is not set again.
    if (m_edit->text() != text)
        m_edit->setText(text);
}

void FolderEdit::choose()
{
    emit beforeDialog();
    const QString folder =
        QFileDialog::getExistingDirectory(this, QStringLiteral("Select Folder"), m_edit->text());
    // A cancelled dialog returns an empty string: the text stays and no signal is sent.
    if (folder.isEmpty())
        return;
    setText(folder);
    emit folderChosen(folder);
}

} // namespace kelvo::wirrel
