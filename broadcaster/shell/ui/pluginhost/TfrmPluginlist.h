#pragma once

#include "broadcaster/model/IConfigDoc.h"
#include "broadcaster/plugins/TOnDemandList.h"

#include <QFrame>

class QAction;
class QLabel;
class QMenu;
class QStyle;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace kelvo {

// A list of plug-ins to view, tick or choose one of, order by priority and
// configure, with the focused entry's details below.
class TfrmPluginlist final : public QFrame
{
    Q_OBJECT
public:
    enum Option : std::uint8_t
    {
        kPriority = 1,  // the priority spinner: entries can be moved
        kConfigure = 2, // the configure button; configuring opens the plug-in's settings
        kCheckBoxes = 4,
        kRadioButtons = 8, // only without check boxes
    };

    explicit TfrmPluginlist(QWidget* parent = nullptr);

    // Neither is owned; both must outlive the frame's use.
    void setList(TOnDemandList* list, ConfigDocPtr section);

    void LoadList();
    void SaveList();
    void SetOptions(std::uint8_t options);
    std::uint8_t options() const { return m_options; }
    void MoveEntry(int from, int to);

    QTreeWidget* tvList() const { return m_tvList; }
    // With radio buttons exactly one entry is chosen, and it is the row
    // the user selects.
    bool radioMode() const;

private:
    void buildActions();
    void buildList();
    // The priority and configure buttons beside the list.
    void buildRight();
    // The focused entry's details.
    QFrame* buildBottom();
    void ApplyOptions();
    void UpdateActions();
    void rebuild();
    void rebuildKeepingFocus(int index);
    int focusedIndex() const;
    void tvListChecked(QTreeWidgetItem* item);
    void tvListFocusChanged();
    void chooseFocused();
    void selectChosenRow();
    void alConfigExecute();

    std::uint8_t m_options = kPriority | kConfigure | kRadioButtons;
    TOnDemandList* m_list = nullptr;
    ConfigDocPtr m_section;
    QTreeWidget* m_tvList;
    QStyle* m_radioStyle;
    QFrame* m_pRight;
    QWidget* m_sePriority;
    QToolButton* m_btConfig;
    QLabel* m_lbDescription;
    QAction* m_alConfig;
    QAction* m_alMoveUp;
    QAction* m_alMoveDown;
    QMenu* m_puList;
    bool m_filling = false;
};

} // namespace kelvo
