/*
 * Builds a row of tool buttons, each running one cursor action, and enables or disables them all
 * together by whether an open cursor is bound. Every click goes through the one handler made in
 * addButton: it does nothing without an open cursor, turns a thrown Error into failed, then
 * refreshes the buttons and emits moved. The editing buttons exist only in the All form, and
 * delete consults m_confirmDelete when one is set.
 */
#include "database_tools/ledgerton/ui/DBNavigator.h"

#include "platform/core/Error.h"
#include "platform/dbase/Cursor.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace kelvo::ledgerton {

DBNavigator::DBNavigator(Buttons buttons, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DBNavigator"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    addButton(QStringLiteral("nbFirst"), QStringLiteral("|<"), QStringLiteral("First record"),
              [](dbase::Cursor& c) { c.first(); });
    addButton(QStringLiteral("nbPrior"), QStringLiteral("<"), QStringLiteral("Prior record"),
              [](dbase::Cursor& c) { c.prior(); });
    addButton(QStringLiteral("nbNext"), QStringLiteral(">"), QStringLiteral("Next record"),
              [](dbase::Cursor& c) { c.next(); });
    addButton(QStringLiteral("nbLast"), QStringLiteral(">|"), QStringLiteral("Last record"),
              [](dbase::Cursor& c) { c.last(); });
    // The four moves come first in both forms, so in All the editing buttons follow them in the
    // layout and in m_buttons.
    if (buttons == Buttons::All) {
        addButton(QStringLiteral("nbInsert"), QStringLiteral("+"), QStringLiteral("Insert record"),
                  [](dbase::Cursor& c) {
                      // The grid shows the new row after the others; it is
                      // stored when posted and gone when cancelled.
                      c.append();
                  });
        addButton(QStringLiteral("nbDelete"), QStringLiteral("-"), QStringLiteral("Delete record"),
                  [this](dbase::Cursor& c) {
                      // An empty table has nothing to delete; with no confirmation set, the row is
                      // deleted without asking.
                      if (!c.isEmpty() && (!m_confirmDelete || m_confirmDelete()))
                          c.deleteRecord();
                  });
        addButton(QStringLiteral("nbEdit"), QStringLiteral("^"), QStringLiteral("Edit record"),
                  [](dbase::Cursor& c) { c.edit(); });
        addButton(QStringLiteral("nbPost"), QStringLiteral("\u2713"), QStringLiteral("Post edit"),
                  [](dbase::Cursor& c) { c.post(); });
        addButton(QStringLiteral("nbCancel"), QStringLiteral("x"), QStringLiteral("Cancel edit"),
                  [](dbase::Cursor& c) { c.cancel(); });
        addButton(QStringLiteral("nbRefresh"), QStringLiteral("\u21bb"),
                  QStringLiteral("Refresh data"), [this](dbase::Cursor& c) {
                      // Only a true result from refresh is reported, as the table having been
                      // replaced; false passes silently.
                      if (c.refresh())
                          emit told(QStringLiteral("The table %1 was replaced by another program "
                                                   "and is shown as it is now.")
                                        .arg(c.table()->fileName()));
                  });
    }
    updateButtons();
}

QToolButton* DBNavigator::addButton(const QString& name, const QString& text, const QString& tip,
                                    std::function<void(dbase::Cursor&)> action)
{
    auto* button = new QToolButton(this);
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(tip);
    layout()->addWidget(button);
    m_buttons.push_back(button);
    // The action is captured by value, so each button keeps its own copy of its lambda.
    connect(button, &QToolButton::clicked, this, [this, action] {
        // A click while no open cursor is bound changes nothing and emits neither failed nor
        // moved.
        if (!m_cursor || !m_cursor->isOpen())
            return;
        try {
            action(*m_cursor);
        } catch (const Error& e) {
            emit failed(e.text());
        }
        // This runs after the catch too, so a failed action still refreshes the buttons and emits
        // moved, and the owner reloads from the cursor as it now stands.
        updateButtons();
        emit moved();
    });
    return button;
}

void DBNavigator::bind(dbase::Cursor* cursor)
{
    m_cursor = cursor;
    updateButtons();
}

void DBNavigator::updateButtons()
{
    // Enabling is all or nothing: no button depends on the cursor's state or position.
    const bool on = m_cursor && m_cursor->isOpen();
    for (QToolButton* b : m_buttons)
        b->setEnabled(on);
}

} // namespace kelvo::ledgerton
