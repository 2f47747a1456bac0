/*
 * The page tree of the configuration dialog, with the selected page's frame shown in a client area
 * under a captioned bar. Each tree item stores an index into the list of pages, filled depth-first
 * by ShowPages. Changing selection first leaves the previous page, which may refuse and so keep
 * the old selection, then borrows the new page's frame into the client area. A borrowed frame is
 * always detached again on leave or destruction, because the page, not this tree, owns it.
 */
#include "broadcaster/shell/ui/configuration/TfrmConfig.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kelvo {
namespace {

// Makes one of the three stacked caption labels; only the colour differs between them.
QLabel* captionLabel(const char* name, const QString& colour, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    QFont font = label->font();
    font.setBold(true);
    // The caption is drawn four points larger than the label's default font.
    font.setPointSize(font.pointSize() + 4);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour));
    return label;
}

} // namespace

TfrmConfig::TfrmConfig(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("frmConfig1"));
    m_tvSections = new QTreeWidget(this);
    m_tvSections->setObjectName(QStringLiteral("tvSections"));
    m_tvSections->setHeaderHidden(true);
    m_tvSections->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tvSections->setMinimumWidth(150);
    // Every selection change, including those made by code, goes through selectionChanged, so the
    // leave and show rules cannot be bypassed.
    connect(m_tvSections, &QTreeWidget::currentItemChanged, this, &TfrmConfig::selectionChanged);

    auto* captionBar = new QFrame(this);
    captionBar->setObjectName(QStringLiteral("pCaption"));
    captionBar->setFixedHeight(36);
    captionBar->setStyleSheet(QStringLiteral("#pCaption { background: #4a5a78; "
                                             "border-bottom: 2px solid #20283a; }"));
    // The shadows are made before the caption, so as later siblings the caption paints above them.
    m_lbShadowD = captionLabel("lbShadowD", QStringLiteral("#101520"), captionBar);
    m_lbShadowL = captionLabel("lbShadowL", QStringLiteral("#8090b0"), captionBar);
    m_lbCaption = captionLabel("lbCaption", QStringLiteral("#ffffff"), captionBar);
    // The dark shadow sits one pixel right and below the caption at (9, 7), the light one one
    // pixel left and above, giving a raised look.
    m_lbShadowD->move(10, 8);
    m_lbShadowL->move(8, 6);
    m_lbCaption->move(9, 7);

    m_pClientArea = new QFrame(this);
    m_pClientArea->setObjectName(QStringLiteral("pClientArea"));
    auto* clientLayout = new QVBoxLayout(m_pClientArea);
    clientLayout->setContentsMargins(0, 0, 0, 0);

    auto* right = new QWidget(this);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(0);
    rightLayout->addWidget(captionBar);
    rightLayout->addWidget(m_pClientArea, 1);

    // The tree and the right side can be resized against each other; only the right side grows
    // when the dialog widens.
    auto* splitter = new QSplitter(this);
    splitter->addWidget(m_tvSections);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({160, 440});
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);
}

TfrmConfig::~TfrmConfig()
{
    // The frames belong to their pages, which outlive this tree.
    releaseFrame();
}

void TfrmConfig::ShowPages(const IConfigNodes& pages)
{
    // While filling, selection signals from clear() and the new items are ignored, so no page is
    // asked to close or shown halfway through.
    m_filling = true;
    m_tvSections->clear();
    m_pages.clear();
    addPages(pages, nullptr);
    m_tvSections->expandAll();
    m_filling = false;
    // This selection happens after filling ends, so it shows the first page through
    // selectionChanged; previous is null then, and leaving it succeeds.
    if (m_tvSections->topLevelItemCount() > 0)
        m_tvSections->setCurrentItem(m_tvSections->topLevelItem(0));
}

void TfrmConfig::addPages(const IConfigNodes& pages, QTreeWidgetItem* parent)
{
    for (int i = 0; i < pages.Count(); ++i) {
        const ConfigNodePtr page = pages.GetItem(i);
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tvSections);
        item->setText(0, page->GetCaption());
        // Indices follow depth-first order: pages A with children A1 and A2, then B, get 0, 1, 2
        // and 3.
        item->setData(0, Qt::UserRole, int(m_pages.size()));
        m_pages.push_back(page);
        // Children are placed under their parent's item and take the next indices before the
        // parent's later siblings.
        addPages(page->GetChildren(), item);
    }
}

IConfigNode* TfrmConfig::pageOf(QTreeWidgetItem* node) const
{
    if (!node)
        return nullptr;
    // at() throws if an item carries an index outside the list.
    return m_pages.at(std::size_t(node->data(0, Qt::UserRole).toInt())).get();
}

void TfrmConfig::selectionChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous)
{
    if (m_filling)
        return;
    // If the old page refuses, the old item is selected again with the tree's signals blocked, so
    // this handler is not re-entered and the refusing page stays shown.
    if (!LeavePage(previous)) {
        const QSignalBlocker blocker(m_tvSections);
        m_tvSections->setCurrentItem(previous);
        return;
    }
    ShowPage(current);
}

void TfrmConfig::ShowPage(QTreeWidgetItem* node)
{
    IConfigNode* page = pageOf(node);
    if (m_filling || !page)
        return;
    // A frame that is not a widget cannot be shown; the page is then selected with an empty client
    // area.
    auto* frame = dynamic_cast<QWidget*>(&page->GetFrame());
    if (!frame)
        return;
    m_pClientArea->layout()->addWidget(frame);
    frame->show();
    // The tree keeps only a guarding pointer, which becomes null if the frame is destroyed
    // elsewhere.
    m_shownFrame = frame;
    // All three labels get the same text and size so the shadows stay aligned with the caption.
    for (QLabel* label : {m_lbCaption, m_lbShadowD, m_lbShadowL}) {
        label->setText(page->GetCaption());
        label->adjustSize();
    }
}

bool TfrmConfig::LeavePage(QTreeWidgetItem* node)
{
    IConfigNode* page = pageOf(node);
    // A missing item, or one met while filling, counts as left without asking the page.
    if (!page || m_filling)
        return true;
    // The frame is detached only once the page agrees, so a refusing page keeps its frame on
    // screen.
    const bool allowed = page->CanClose();
    if (allowed)
        releaseFrame();
    return allowed;
}

bool TfrmConfig::LeaveCurrentPage()
{
    return LeavePage(m_tvSections->currentItem());
}

void TfrmConfig::releaseFrame()
{
    // Nothing is shown before the first page is selected, or after the guarded frame was
    // destroyed.
    if (!m_shownFrame)
        return;
    m_shownFrame->hide();
    m_pClientArea->layout()->removeWidget(m_shownFrame);
    // Taking the frame out of the client area's parent chain keeps it from being deleted with this
    // tree.
    m_shownFrame->setParent(nullptr);
    m_shownFrame = nullptr;
}

} // namespace kelvo
