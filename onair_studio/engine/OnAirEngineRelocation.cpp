#include "onair_studio/engine/OnAirEngine.h"
#include "platform/dbase/Cursor.h"
#include "studio_common/TMP3Data.h"

namespace kelvo {

std::unique_ptr<OnAirEditor> OnAirEngine::makeEditor(OnAirEditor::ItemChooser chooseItem)
{
    return std::make_unique<OnAirEditor>(
        OnAirEditor::Services{*this, *m_s.data.CPlaylistTableEd(), *m_s.data.CPlaylistTable(),
                              m_s.prompter, m_s.notifier, std::move(chooseItem), m_editorMark});
}

void OnAirEngine::RelocateOnAirRow(std::uint32_t onAirRecord)
{
    play().PlaylistBusy = true;
    guarded([&] {
        if (!m_rows.tableReady())
            return;
        // The row keeps what hold or a drop made of its cue-out: it is the
        // same item, only found again.
        const QString workCueOut = m_rows.workCueOut();
        const QString workFadeInSp = m_rows.workFadeInSp();
        const std::uint32_t before = table().recNo();
        const bool found = m_rows.relocate(onAirRecord != 0 ? onAirRecord : before);
        if (table().isEmpty())
            return;
        m_rows.rememberItem();
        if (found) {
            m_rows.setWorkCueOut(workCueOut);
            m_rows.setWorkFadeInSp(workFadeInSp);
        } else {
            m_rows.reloadWorking();
        }
        m_playout.followRelocatedRow(before);
        m_rows.gridVisit(m_rows.positionOf(table().recNo()));
        m_air.reset();
    });
    play().PlaylistBusy = false;
}

} // namespace kelvo
