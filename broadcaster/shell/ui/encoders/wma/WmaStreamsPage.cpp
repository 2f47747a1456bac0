/*
 * Lists the audio streams of a multiple-bitrate profile and keeps a vector of their configurations
 * beside the list, row i of the list standing for entry i of m_streams. RefreshStreams rebuilds
 * both from a profile. The Edit, Add, Remove and Clear actions change both together, each through
 * the same index. Each change finishes with alStreamChange, so the row-dependent actions and the
 * details box follow the selection. Every row keeps its details text under Qt::UserRole, and that
 * text is what the details box shows.
 */
#include "broadcaster/shell/ui/encoders/wma/WmaStreamsPage.h"

#include "broadcaster/engine/wma/WMUtils.h"
#include "broadcaster/shell/ui/common/ReportErrors.h"
#include "broadcaster/shell/ui/encoders/wma/TfoEditStream.h"
#include "broadcaster/shell/ui/encoders/wma/TfoStatus.h"
#include "broadcaster/shell/ui/encoders/wma/WmaPageControls.h"
#include "broadcaster/shell/ui/encoders/wma/WmaProfileLibrary.h"

#include <QAction>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kelvo {

WmaStreamsPage::WmaStreamsPage(WmaProfileLibrary& library, StatusWindow& status, QWidget* parent)
    : QWidget(parent), m_library(library), m_status(status)
{
    setObjectName(QStringLiteral("tsMBR"));
    m_lvStreams = wmaReportList(this, "lvStreams", QStringLiteral("Description"));
    m_mStreamInfo = new QPlainTextEdit(this);
    m_mStreamInfo->setObjectName(QStringLiteral("mStreamInfo"));
    m_mStreamInfo->setReadOnly(true);

    m_alStreamEdit = wmaListAction(m_lvStreams, "alStreamEdit", QStringLiteral("Edit"),
                                   QKeySequence(Qt::Key_Return));
    m_alStreamAdd = wmaListAction(m_lvStreams, "alStreamAdd", QStringLiteral("Add"),
                                  QKeySequence(Qt::Key_Insert));
    m_alStreamRemove = wmaListAction(m_lvStreams, "alStreamRemove", QStringLiteral("Remove"),
                                     QKeySequence(Qt::Key_Delete));
    m_alStreamClear = wmaListAction(m_lvStreams, "alStreamClear", QStringLiteral("Clear"),
                                    QKeySequence(Qt::CTRL | Qt::Key_Delete));
    // The popup menu holds the same action objects, so enabling or disabling them in
    // alStreamChange applies to the menu as well.
    wmaListPopup(m_lvStreams, "puStreams",
                 {m_alStreamEdit, m_alStreamAdd, m_alStreamRemove, m_alStreamClear});
    connectActions();

    auto* buttons = new QHBoxLayout;
    for (QAction* action : {m_alStreamEdit, m_alStreamAdd, m_alStreamRemove, m_alStreamClear})
        buttons->addWidget(wmaActionButton(this, action));
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        wmaPageHeader(this, QStringLiteral("Modify streams of multi-bitrate profile")));
    // Stretch factors 3 and 1 give the list three times as much of the spare height as the details
    // box.
    layout->addWidget(m_lvStreams, 3);
    layout->addLayout(buttons);
    layout->addWidget(wmaPageHeader(this, QStringLiteral("Details")));
    layout->addWidget(m_mStreamInfo, 1);
}

void WmaStreamsPage::connectActions()
{
    connect(m_alStreamEdit, &QAction::triggered, this, &WmaStreamsPage::alStreamEditExecute);
    connect(m_alStreamAdd, &QAction::triggered, this, &WmaStreamsPage::alStreamAddExecute);
    connect(m_alStreamRemove, &QAction::triggered, this, &WmaStreamsPage::alStreamRemoveExecute);
    connect(m_alStreamClear, &QAction::triggered, this, &WmaStreamsPage::alStreamClearExecute);
    // itemDoubleClicked passes an item and a column, which the edit slot ignores, so a
    // double-click edits the selected row just as Return does.
    connect(m_lvStreams, &QTreeWidget::itemDoubleClicked, this,
            &WmaStreamsPage::alStreamEditExecute);
    connect(m_lvStreams, &QTreeWidget::itemSelectionChanged, this, &WmaStreamsPage::alStreamChange);
}

void WmaStreamsPage::RefreshStreams(const WmProfilePtr& multiBitrate)
{
    // Both lists are emptied before the refill, so a null profile leaves the page with no streams.
    m_lvStreams->clear();
    m_streams.clear();
    if (multiBitrate) {
        for (const WmStreamConfig& stream : multiBitrate->streams) {
            // Non-audio streams are neither shown nor kept, so streams() returns only audio
            // streams.
            if (stream.kind != WmMediaKind::Audio)
                continue;
            m_streams.push_back(stream);
            FillStreamRow(new QTreeWidgetItem(m_lvStreams), stream);
        }
    }
    // The rebuilt list has no selection, so Edit and Remove end up disabled and the details box
    // empty.
    alStreamChange();
}

void WmaStreamsPage::FillStreamRow(QTreeWidgetItem* item, const WmStreamConfig& stream)
{
    // Column 0 gets the caption and column 1 the description; the details go into UserRole for
    // alStreamChange to read.
    const WmaStreamRow row = WmaStreamRow::of(stream);
    item->setText(0, row.caption);
    item->setText(1, row.description);
    item->setData(0, Qt::UserRole, row.details());
}

int WmaStreamsPage::selectedStream() const
{
    const QList<QTreeWidgetItem*> selected = m_lvStreams->selectedItems();
    // Index of the first selected top-level row, or -1 when nothing is selected; since all rows
    // are top-level, this is also the index into m_streams.
    return selected.isEmpty() ? -1 : m_lvStreams->indexOfTopLevelItem(selected.constFirst());
}

void WmaStreamsPage::alStreamChange()
{
    // Only Edit and Remove need a row; Add and Clear stay as they are.
    const int row = selectedStream();
    m_alStreamEdit->setEnabled(row >= 0);
    m_alStreamRemove->setEnabled(row >= 0);
    m_mStreamInfo->setPlainText(
        row >= 0 ? m_lvStreams->topLevelItem(row)->data(0, Qt::UserRole).toString() : QString());
}

void WmaStreamsPage::alStreamAddExecute()
{
    ReportErrors(this, [this] {
        StatusShown loading(m_status);
        WmProfileManager& manager = m_library.manager();
        // With streams already listed, the codec index found for the first stream is passed to
        // EditStream as the restriction. It is -1 when the list is empty, and it is set back to -1
        // when no index is found, in case the failed lookup wrote to it.
        int restriction = -1;
        if (!m_streams.empty() && !WMFindCodecIndex(manager, m_streams.front(), restriction))
            restriction = -1;
        WmStreamConfig stream = WMGetDefaultAudioStream(manager);
        // The status window is hidden before the stream dialog opens.
        m_status.HideStatus();
        // A cancelled dialog leaves both lists untouched.
        if (!EditStream(this, manager, stream, restriction))
            return;
        m_streams.push_back(stream);
        FillStreamRow(new QTreeWidgetItem(m_lvStreams), stream);
    });
    // Runs outside ReportErrors, so the actions follow the selection even when adding failed.
    alStreamChange();
}

void WmaStreamsPage::alStreamEditExecute()
{
    const int row = selectedStream();
    if (row < 0)
        return;
    ReportErrors(this, [this, row] {
        WmProfileManager& manager = m_library.manager();
        // The row indexes m_streams directly, because both lists are kept in the same order.
        WmStreamConfig& stream = m_streams.at(std::size_t(row));
        int restriction = -1;
        if (!WMFindCodecIndex(manager, stream, restriction))
            restriction = -1;
        if (EditStream(this, manager, stream, restriction))
            FillStreamRow(m_lvStreams->topLevelItem(row), stream);
    });
    alStreamChange();
}

void WmaStreamsPage::alStreamRemoveExecute()
{
    const int row = selectedStream();
    if (row < 0 ||
        !wmaAskYes(this, QMessageBox::Information,
                   QStringLiteral(
                       "Are you sude you want to remove the selected stream from the profile?")))
        return;
    // The entry and the row go at the same index to keep the two lists in step; takeTopLevelItem
    // only detaches the item, so it is deleted here.
    m_streams.erase(m_streams.begin() + row);
    delete m_lvStreams->takeTopLevelItem(row);
    alStreamChange();
}

void WmaStreamsPage::alStreamClearExecute()
{
    // Clear asks even when there is nothing to clear.
    if (!wmaAskYes(
            this, QMessageBox::Warning,
            QStringLiteral("Are you sure you want to clear all the streams in this profile?")))
        return;
    m_streams.clear();
    m_lvStreams->clear();
    alStreamChange();
}

} // namespace kelvo
