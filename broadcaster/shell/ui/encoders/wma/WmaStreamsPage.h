#pragma once

#include "platform/winmedia/WmProfile.h"

#include <QWidget>
#include <vector>

class QAction;
class QPlainTextEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace kelvo {

class StatusWindow;
class WmaProfileLibrary;

// The second "Profile" page of the Windows Media settings, for a
// multiple-bitrate profile: its audio streams, added, edited and removed
// one by one.
class WmaStreamsPage : public QWidget
{
    Q_OBJECT
public:
    WmaStreamsPage(WmaProfileLibrary& library, StatusWindow& status, QWidget* parent);

    // Lists the audio streams of the profile (none for a null one).
    void RefreshStreams(const WmProfilePtr& multiBitrate);
    const std::vector<WmStreamConfig>& streams() const { return m_streams; }
    // Follows the selection: the actions that need a row, the details.
    void alStreamChange();

private:
    void connectActions();
    void FillStreamRow(QTreeWidgetItem* item, const WmStreamConfig& stream);
    int selectedStream() const;
    void alStreamAddExecute();
    void alStreamEditExecute();
    void alStreamRemoveExecute();
    void alStreamClearExecute();

    WmaProfileLibrary& m_library;
    StatusWindow& m_status;
    std::vector<WmStreamConfig> m_streams;

    QTreeWidget* m_lvStreams;
    QPlainTextEdit* m_mStreamInfo;
    QAction* m_alStreamEdit;
    QAction* m_alStreamAdd;
    QAction* m_alStreamRemove;
    QAction* m_alStreamClear;
};

} // namespace kelvo
