#pragma once

#include "broadcaster/model/IConfigDoc.h"
#include "broadcaster/plugins/IPluginList.h"
#include "broadcaster/plugins/TOnDemandList.h"

#include <QDialog>

namespace kelvo {

class TfrmOKCancel;
class TfrmPluginlist;

// The "Plugin list" dialog around the plug-in list frame.
class TfoPluginList final : public QDialog
{
    Q_OBJECT
public:
    explicit TfoPluginList(QWidget* parent = nullptr);

    TfrmPluginlist* frmPluginlist1() const { return m_frmPluginlist1; }
    void LoadList();
    void SaveList();

private:
    TfrmPluginlist* m_frmPluginlist1;
    TfrmOKCancel* m_frmOKCancel1;
};

// Shows the list with the given options; true on OK. The list is saved to
// the section when the dialog closes, for OK and Cancel alike.
bool ShowPluginList(TOnDemandList& list, const ConfigDocPtr& section, std::uint8_t options,
                    const QString& caption);

// The "Select plugin" chooser: one of the list's plug-ins, the first one
// preselected; null on Cancel or for an empty list (which is reported).
IPluginPtr SelectPlugin(const IPluginList& plugins, const QString& caption);

} // namespace kelvo
