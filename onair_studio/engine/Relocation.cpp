#include "onair_studio/engine/OnAirEngine.h"
#include "platform/dbase/Cursor.h"
#include "platform/dbase/Errors.h"
#include "studio_common/TMP3Data.h"

namespace kelvo {

std::unique_ptr<OnAirEditor> OnAirEngine::makeEditor(OnAirEditor::ItemChooser chooseItem)
{
    return std::make_unique<OnAirEditor>(
        OnAirEditor::Services{*this, *m_s.data.CPlaylistTableEd(), *m_s.data.CPlaylistTable(),
                              m_s.prompter, m_s.notifier, std::move(chooseItem)});
}

void OnAirEngine::RelocateOnAirRow(std::uint32_t onAirRecord)
{
    m_play.PlaylistBusy = true;
    guarded([&] {
        if (!tableReady())
            return;
        // The row keeps what hold or a drop made of its cue-out: it is the
        // same item, only found again.
        const QString workCueOut = m_workCueOut;
        const QString workFadeInSp = m_workFadeInSp;
        const std::uint32_t before = table().recNo();
        const bool found = relocate(onAirRecord != 0 ? onAirRecord : before);
        if (table().isEmpty())
            return;
        m_onAirArtist = field("ARTIST");
        m_onAirTitle = field("TITLE");
        if (found) {
            m_workCueOut = workCueOut;
            m_workFadeInSp = workFadeInSp;
        } else {
            reloadWorking();
        }
        if (m_dynamicRecNo == before)
            m_dynamicRecNo = table().recNo();
        gridVisit(positionOf(table().recNo()));
        m_air.reset();
    });
    m_play.PlaylistBusy = false;
}

bool OnAirEngine::relocate(std::uint32_t onAirRecord)
{
    const QString artist = m_onAirArtist;
    const QString title = m_onAirTitle;
    const dbase::Bookmark mark = table().bookmark();
    const auto goBack = [&] {
        try {
            table().gotoBookmark(mark);
        } catch (const NotFound&) {
            table().first();
        }
    };
    table().reopen();
    table().refresh();
    if (table().isEmpty())
        return false;
    // Rows are known by their record: the same item may stand in the list
    // more than once, and only the record tells the one on air.
    try {
        table().gotoBookmark({onAirRecord});
        if (field("ARTIST") == artist && field("TITLE") == title)
            return true;
    } catch (const NotFound&) {
        // Removed or rewritten: found by its content below.
    }
    goBack();
    // An insert above the on-air row pushes it one row down: it is at the
    // bookmark or just below.
    int moves = 0;
    QString previous = field("TITLE");
    for (int step = 0; step < 5; ++step) {
        table().next();
        if (table().eof())
            break;
        const QString current = field("TITLE");
        if (current != previous)
            ++moves;
        previous = current;
    }
    for (int back = 0;; ++back) {
        if (back >= moves - 1 && field("ARTIST") == artist && field("TITLE") == title)
            return true;
        table().prior();
        if (table().bof())
            break;
    }
    goBack();
    return false;
}

} // namespace kelvo
