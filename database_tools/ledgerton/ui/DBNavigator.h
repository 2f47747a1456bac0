#pragma once

#include <QWidget>
#include <functional>

class QToolButton;

namespace kelvo {

namespace dbase {
class Cursor;
} // namespace dbase

namespace ledgerton {

// The data navigator: first, prior, next, last and, in its full form,
// insert, delete, edit, post, cancel and refresh, on the bound cursor.
// Deleting asks first. The owner hears of every move and change, and of a
// refresh that found the table replaced by another program's copy.
class DBNavigator final : public QWidget
{
    Q_OBJECT
public:
    enum class Buttons
    {
        MovesOnly,
        All
    };
    DBNavigator(Buttons buttons, QWidget* parent);

    // The cursor acted on (none: every button disabled).
    void bind(dbase::Cursor* cursor);
    // Asked before a row is deleted; true goes on.
    void setConfirmDelete(std::function<bool()> confirm) { m_confirmDelete = std::move(confirm); }
    void updateButtons();

signals:
    void moved();
    void failed(const QString& text);
    void told(const QString& text);

private:
    QToolButton* addButton(const QString& name, const QString& text, const QString& tip,
                           std::function<void(dbase::Cursor&)> action);

    dbase::Cursor* m_cursor = nullptr;
    std::function<bool()> m_confirmDelete;
    std::vector<QToolButton*> m_buttons;
};

} // namespace ledgerton

} // namespace kelvo
