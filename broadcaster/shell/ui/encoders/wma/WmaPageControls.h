#pragma once

#include <QKeySequence>
#include <QList>
#include <QMessageBox>
#include <QString>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTreeWidget;
class QWidget;

namespace kelvo {

// The pieces the two list pages of the Windows Media settings (profiles and
// streams) are built from.

// A two-column report list, "Bitrate" first, one row selected at a time.
QTreeWidget* wmaReportList(QWidget* parent, const char* name, const QString& secondColumn);
QLabel* wmaPageHeader(QWidget* parent, const QString& caption);
// An action of the list, with its key while the list has the focus.
QAction* wmaListAction(QWidget* list, const char* name, const QString& text, QKeySequence key);
// The list's context menu of those actions, the first one its default.
QMenu* wmaListPopup(QTreeWidget* list, const char* name, const QList<QAction*>& actions);
// A button that triggers the action and follows its enabled state; "alX"
// gives "btX".
QPushButton* wmaActionButton(QWidget* parent, QAction* action);
bool wmaAskYes(QWidget* parent, QMessageBox::Icon icon, const QString& question);

} // namespace kelvo
