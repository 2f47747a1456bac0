/*
 * Lets the user pick one plug-in from a list in a modal dialog and returns it, or null. The list
 * widget is filled in the same order as the plug-in list, so the chosen row is also the index
 * passed back to GetItem(). The dialog and every widget parented to it exist only for the duration
 * of the call.
 */
#include "broadcaster/shell/ui/SelectPlugin.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvo {

IPluginPtr SelectPlugin(const IPluginList& plugins, const QString& caption, QWidget* parent)
{
    // With nothing to choose, a notice is shown and null is returned before any dialog is built.
    if (plugins.Count() == 0) {
        QMessageBox::information(parent, caption, QStringLiteral("No plugins available."));
        return nullptr;
    }
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("foPluginList"));
    dialog.setWindowTitle(caption);
    dialog.resize(340, 391);
    auto* list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("tvList"));
    for (int i = 0; i < plugins.Count(); ++i)
        list->addItem(plugins.GetItem(i)->GetName());
    list->setCurrentRow(0);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btClose"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Double-clicking an item accepts the dialog just as OK does, with that item as the current
    // row.
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(list);
    layout->addWidget(buttons);
    // Cancel, Esc or closing the window each give null; the row check covers a list with no
    // current item.
    if (dialog.exec() != QDialog::Accepted || list->currentRow() < 0)
        return nullptr;
    return plugins.GetItem(list->currentRow());
}

} // namespace kelvo
