/*
 * Hosts the plug-in list frame in a resizable tool dialog with an OK/Cancel bar, and builds two
 * modal entry points on it. ShowPluginList binds a TOnDemandList and a settings section to the
 * frame, runs the dialog and saves the list back to the section. SelectPlugin copies a plug-in
 * list into a fresh TOnDemandList and shows it with radio buttons against a scratch section kept
 * in memory. It then returns the entry left selected.
 */
#include "broadcaster/shell/ui/pluginhost/TfoPluginList.h"

#include "broadcaster/shell/settings/TConfigDoc_XML.h"
#include "broadcaster/shell/ui/common/TfrmOKCancel.h"
#include "broadcaster/shell/ui/common/WindowPlacement.h"
#include "broadcaster/shell/ui/pluginhost/TfrmPluginlist.h"

#include <QApplication>
#include <QMessageBox>
#include <QVBoxLayout>

namespace kelvo {

// The list frame takes all spare height, and the OK/Cancel bar sits below it at its own height.
TfoPluginList::TfoPluginList(QWidget* parent)
    : QDialog(parent), m_frmPluginlist1(new TfrmPluginlist(this)),
      m_frmOKCancel1(new TfrmOKCancel(this))
{
    setObjectName(QStringLiteral("foPluginList"));
    keepOnScreen(*this);
    setWindowTitle(QStringLiteral("Plugin list"));
    setWindowFlag(Qt::Tool);
    setSizeGripEnabled(true);
    resize(340, 391);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_frmPluginlist1, 1);
    layout->addWidget(m_frmOKCancel1);
}

void TfoPluginList::LoadList()
{
    m_frmPluginlist1->LoadList();
}

void TfoPluginList::SaveList()
{
    m_frmPluginlist1->SaveList();
}

bool ShowPluginList(TOnDemandList& list, const ConfigDocPtr& section, std::uint8_t options,
                    const QString& caption)
{
    // The dialog is parented to the active window so that it stays over that window; it lives on
    // the stack and is gone on return.
    TfoPluginList dialog(QApplication::activeWindow());
    dialog.setWindowTitle(caption);
    dialog.frmPluginlist1()->setList(&list, section);
    dialog.LoadList();
    // LoadList resets the frame's options, so the caller's options are applied again after it.
    dialog.frmPluginlist1()->SetOptions(options);
    list.Load(*section);
    // The rows are rebuilt from what the list holds after this reload, with the caller's options.
    dialog.frmPluginlist1()->SetOptions(options);
    const bool confirmed = dialog.exec() == TfrmOKCancel::kOK;
    dialog.SaveList();
    return confirmed;
}

IPluginPtr SelectPlugin(const IPluginList& plugins, const QString& caption)
{
    // The choice is kept in a document in memory only: nothing of it is
    // ever read from or written to a file.
    const auto scratch = std::make_shared<TConfigDoc_XML>(QString());
    TOnDemandList list;
    CopyPluginsToOnDemandList(plugins, list);
    if (list.Count() == 0) {
        QMessageBox::information(QApplication::activeWindow(), caption,
                                 QStringLiteral("No plugins available."));
        return nullptr;
    }
    // The first entry starts as the chosen one, so the radio list opens with a choice already
    // ticked.
    list.GetItem(0)->SetSelected(true);
    if (!ShowPluginList(list, scratch->GetSection(QStringLiteral("temp")),
                        TfrmPluginlist::kRadioButtons, caption))
        return nullptr;
    // The first selected entry found is returned, or null if staff left none selected.
    for (int i = 0; i < list.Count(); ++i) {
        if (list.GetItem(i)->GetSelected())
            return list.GetItem(i)->GetPlugin();
    }
    return nullptr;
}

} // namespace kelvo
