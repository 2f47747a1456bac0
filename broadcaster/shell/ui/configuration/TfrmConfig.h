#pragma once

#include "broadcaster/shell/settings/IConfigNodes.h"

#include <QFrame>
#include <QPointer>
#include <vector>

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace kelvo {

// The page tree of the configuration dialog: the pages on the left, the
// selected page's frame on the right under its caption.
class TfrmConfig final : public QFrame
{
    Q_OBJECT
public:
    explicit TfrmConfig(QWidget* parent = nullptr);
    ~TfrmConfig() override;

    void ShowPages(const IConfigNodes& pages);
    void ShowPage(QTreeWidgetItem* node);
    bool LeavePage(QTreeWidgetItem* node);
    // Leaving the selected page writes its controls into the document.
    bool LeaveCurrentPage();

    QTreeWidget* tvSections() const { return m_tvSections; }

private:
    void addPages(const IConfigNodes& pages, QTreeWidgetItem* parent);
    IConfigNode* pageOf(QTreeWidgetItem* node) const;
    void releaseFrame();
    void selectionChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);

    QTreeWidget* m_tvSections;
    QLabel* m_lbCaption;
    QLabel* m_lbShadowL;
    QLabel* m_lbShadowD;
    QFrame* m_pClientArea;
    std::vector<ConfigNodePtr> m_pages;
    QPointer<QWidget> m_shownFrame;
    bool m_filling = false;
};

} // namespace kelvo
