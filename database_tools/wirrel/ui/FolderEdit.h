#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

namespace kelvo {

namespace wirrel {

// A folder edit: the folder as text (typing is off) and a button that picks
// another folder in the folder dialog.
class FolderEdit final : public QWidget
{
    Q_OBJECT
public:
    FolderEdit(const QString& objectName, QWidget* parent);

    QString text() const;
    void setText(const QString& text);

signals:
    // Just before the folder dialog opens.
    void beforeDialog();
    void folderChosen(const QString& folder);

private:
    void choose();

    QLineEdit* m_edit;
    QToolButton* m_button;
};

} // namespace wirrel

} // namespace kelvo
