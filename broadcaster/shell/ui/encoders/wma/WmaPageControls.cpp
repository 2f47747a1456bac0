/*
 * Builds the shared pieces of the two list pages: a report list, a bold caption label, actions
 * that live on the list, a context menu and buttons that reuse those actions, and a Yes/Cancel
 * question. Make the list first, then its actions, then the popup and buttons, since each of the
 * later helpers takes what the earlier ones made.
 */
#include "broadcaster/shell/ui/encoders/wma/WmaPageControls.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>

namespace kelvo {

QTreeWidget* wmaReportList(QWidget* parent, const char* name, const QString& secondColumn)
{
    auto* list = new QTreeWidget(parent);
    list->setObjectName(QLatin1String(name));
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setHeaderLabels({QStringLiteral("Bitrate"), secondColumn});
    list->setColumnWidth(0, 75);
    list->header()->setStretchLastSection(true);
    // With CustomContextMenu the list shows no menu of its own and emits
    // customContextMenuRequested, which wmaListPopup connects to.
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    return list;
}

QLabel* wmaPageHeader(QWidget* parent, const QString& caption)
{
    auto* label = new QLabel(caption, parent);
    label->setStyleSheet(QStringLiteral("font-weight: bold;"));
    return label;
}

QAction* wmaListAction(QWidget* list, const char* name, const QString& text, QKeySequence key)
{
    // The action belongs to the list's parent, but it is added to the list so that its
    // Qt::WidgetShortcut key fires only while the list has the focus.
    auto* action = new QAction(text, list->parent());
    action->setObjectName(QLatin1String(name));
    action->setShortcut(key);
    action->setShortcutContext(Qt::WidgetShortcut);
    list->addAction(action);
    return action;
}

QMenu* wmaListPopup(QTreeWidget* list, const char* name, const QList<QAction*>& actions)
{
    auto* popup = new QMenu(list->parentWidget());
    popup->setObjectName(QLatin1String(name));
    popup->addActions(actions);
    // The first action becomes the default, so the list of actions must not be empty.
    popup->setDefaultAction(actions.constFirst());
    QObject::connect(list, &QWidget::customContextMenuRequested, popup,
                     [list, popup](QPoint at) { popup->popup(list->viewport()->mapToGlobal(at)); });
    return popup;
}

QPushButton* wmaActionButton(QWidget* parent, QAction* action)
{
    auto* button = new QPushButton(action->text(), parent);
    // mid(2) drops the first two characters of the action's name, so "alProfileNew" gives
    // "btProfileNew".
    button->setObjectName(QStringLiteral("bt") + action->objectName().mid(2));
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
    // The button copies the action's enabled state each time the action emits changed, which
    // setEnabled on the action does.
    QObject::connect(action, &QAction::changed, button,
                     [button, action] { button->setEnabled(action->isEnabled()); });
    return button;
}

bool wmaAskYes(QWidget* parent, QMessageBox::Icon icon, const QString& question)
{
    QMessageBox box(icon, QApplication::applicationDisplayName(), question,
                    QMessageBox::Yes | QMessageBox::Cancel, parent);
    // Only Yes gives true; Cancel or any other way of closing the box gives false.
    return box.exec() == QMessageBox::Yes;
}

} // namespace kelvo
