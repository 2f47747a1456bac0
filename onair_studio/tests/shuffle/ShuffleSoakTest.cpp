#include "library_search/engine/CartSlotFill.h"
#include "library_search/engine/SearchSettings.h"
#include "onair_studio/tests/support/StudioFixture.h"
#include "platform/media/MediaPlayer.h"
#include "studio_common/PlaylistTable.h"
#include "studio_common/TimeText.h"

#include <QDir>
#include <QFile>
#include <ctime>
#include <gtest/gtest.h>
#include <random>

namespace kelvo {
namespace {

using test::Row;
using test::Studio;

constexpr unsigned kSeed = 20261214;
constexpr int kDayTicks = 24 * 3600 * 10;
constexpr int kRestartTicks = 2 * 3600 * 10;

// A few dozen short items of four types, some with a cue-out before their
// end and fade speeds, on players that learn a length only after 2 s.
std::vector<Row> stationLibrary(std::mt19937& random)
{
    struct Kind
    {
        const char* type;
        int count, shortest, spread;
    };
    const Kind kinds[] = {
        {"Music", 24, 25, 50}, {"Jingle", 8, 4, 8}, {"Promo", 6, 12, 15}, {"News", 3, 30, 20}};
    std::vector<Row> rows;
    for (const Kind& kind : kinds) {
        for (int n = 1; n <= kind.count; ++n) {
            const int seconds = kind.shortest + int(random() % unsigned(kind.spread));
            const bool cueOut = n % 3 == 0;
            Row row = test::item(QStringLiteral("%1 %2").arg(kind.type).arg(n), seconds,
                                 cueOut ? secondsToTimeText(seconds - 3) : "00:00:00",
                                 QString::number(random() % 4), QString::number(random() % 6));
            row.item.type = kind.type;
            // Artists shared by a few titles, as a real library has them.
            row.item.artist = QStringLiteral("%1 Artist %2").arg(kind.type).arg((n + 1) / 2);
            rows.push_back(row);
        }
    }
    return rows;
}

// What the operator does at random: the editor, the carts and the keys.
enum class Action
{
    EditorInsert,
    EditorRemove,
    EditorUp,
    EditorDown,
    EditorBack,
    CartLeft,
    CartRight,
    CtrlEnter,
    Enter,
    CartKey,
    F4,
    F5,
    F9,
    F10,
    Zero,
    CtrlKeypadZero,
    Count
};

// A day of shuffle play with an operator at the console.
class ShuffleDay
{
public:
    ShuffleDay() : m_library(stationLibrary(m_random))
    {
        forgetShuffleFiles();
        m_studio.useRealisticPlayers();
        m_studio.writeLibrary(m_library);
        m_studio.emptyCurrentPlaylist();
    }
    ~ShuffleDay() { forgetShuffleFiles(); }

    // The options dialog: the rotation composed, then "Start".
    void startShuffle()
    {
        m_studio.activate();
        ShuffleRotation& rotation = engine().shuffleRotation();
        rotation.FormActivate(m_studio.dataFolder);
        rotation.removeAll();
        for (const char* type : {"Music", "Jingle", "Music", "Promo", "Music", "News"})
            ASSERT_EQ(rotation.add(QString::fromLatin1(type)), "") << type;
        engine().shuffleManagerClosed(true);
        tick();
        ASSERT_TRUE(engine().flags().ShuffleMode);
        checkPlaylist("shuffle start");
        for (int n = 1; n <= CartBank::kCarts; ++n) {
            ASSERT_TRUE(engine().PanelCartMouseDown(n, Qt::LeftButton));
            fillMarkedCart();
        }
        engine().VrDemoButtonStartClick();
    }

    void run()
    {
        for (m_step = 0; m_tick < kDayTicks; ++m_step) {
            if (m_tick >= m_nextStart)
                restartShuffle();
            act(Action(draw(int(Action::Count))));
            if (!m_editor || !m_editor->positioning())
                checkPlaylist("after the action");
            if (::testing::Test::HasFailure())
                return;
            for (int t = draw(80); t >= 0 && m_tick < kDayTicks && !::testing::Test::HasFailure();
                 --t)
                tick();
            operatorKeepsTheAirGoing();
            checkPlaylist("after the ticks");
            if (::testing::Test::HasFailure())
                return;
        }
        if (m_editor)
            m_editor->VrDemoButtonBackClick();
        m_editor.reset();
        checkPlaylist("editor closed");
    }

    OnAirEngine& engine() { return m_studio.engine(); }
    Studio& studio() { return m_studio; }
    int steps() const { return m_step; }
    int ticks() const { return m_tick; }
    const std::array<int, int(Action::Count)>& done() const { return m_done; }
    // START pressed to end a silence, carts filled, rows in the list.
    int restarts() const { return m_restarts; }
    int cartFills() const { return m_cartFills; }
    int rows() const { return m_rows; }
    int shuffleStarts() const { return m_shuffleStarts; }
    int threeHeardTicks() const { return m_threeHeardTicks; }
    int emptyEditors() const { return m_emptyEditors; }
    const std::string& firstEmptyEditor() const { return m_firstEmptyEditor; }

private:
    void forgetShuffleFiles()
    {
        QFile::remove(m_studio.root.file("SafeRecovery.ini"));
        for (const char* name : {"ShuffleTypes.ini", "rotation.dat"})
            QFile::remove(QDir(m_studio.dataFolder).filePath(name));
    }
    int draw(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }
    std::string where(const char* what)
    {
        return QStringLiteral("seed %1, step %2, tick %3 (%4): %5")
                   .arg(kSeed)
                   .arg(m_step)
                   .arg(m_tick)
                   .arg(m_studio.clock.wallTime().toString("dd HH:mm:ss.zzz"))
                   .arg(QString::fromLatin1(what))
                   .toStdString() +
               "; last actions " + m_history.join(", ").toStdString() + "; " + decks();
    }
    std::string decks()
    {
        QStringList out;
        for (int n = 1; n <= OnAirEngine::kDecks; ++n) {
            MediaPlayer& p = engine().player(n);
            out << QStringLiteral("deck %1 state %2 volume %3 fade in %4 out %5")
                       .arg(n)
                       .arg(int(p.playState()))
                       .arg(p.volume())
                       .arg(engine().deck(n).FadeIn)
                       .arg(engine().deck(n).FadeOut);
        }
        const OnAirEngine::Flags& f = engine().flags();
        out << QStringLiteral("current %1 hold %2 manual %3 drop next %4 on air %5")
                   .arg(f.CurrentDeck)
                   .arg(f.HoldOn)
                   .arg(f.ManualFade)
                   .arg(f.DropNextArmed)
                   .arg(engine().field("TITLE"));
        return out.join("; ").toStdString();
    }

    // The endless list grows by one row an item: the operator starts the
    // shuffle anew from the options dialog every two hours, as it plays.
    void restartShuffle()
    {
        m_nextStart = m_tick + kRestartTicks;
        if (m_tick == 0)
            return;
        if (m_editor)
            m_editor->VrDemoButtonBackClick();
        m_editor.reset();
        engine().shuffleManagerClosed(true);
        ++m_shuffleStarts;
    }

    void act(Action action)
    {
        m_history << QStringLiteral("%1@%2").arg(int(action)).arg(m_tick);
        if (m_history.size() > 8)
            m_history.removeFirst();
        ++m_done.at(std::size_t(action));
        switch (action) {
        case Action::EditorInsert:
        case Action::EditorRemove:
        case Action::EditorUp:
        case Action::EditorDown:
        case Action::EditorBack:
            return edit(action);
        case Action::CartLeft:
        case Action::CartRight:
            return pressCart(action == Action::CartLeft ? Qt::LeftButton : Qt::RightButton);
        default:
            return pressKey(action);
        }
    }

    bool sounding(int deck)
    {
        const PlayState state = engine().player(deck).playState();
        return state == PlayState::Playing || state == PlayState::Transitioning;
    }
    // The decks heard that stay on air: a deck fading out, or a held item
    // that plays out under the next ones after START, is leaving it. Ticks
    // with all three heard are counted.
    int staying()
    {
        int count = 0;
        int heardCount = 0;
        for (int n = 1; n <= OnAirEngine::kDecks; ++n) {
            bool& held = m_held.at(std::size_t(n - 1));
            held = held && sounding(n);
            const DeckState& deck = engine().deck(n);
            const bool leaving = held || (deck.FadeOut && !deck.FadeIn);
            const bool heard = m_studio.playing(n) && engine().player(n).volume() > 0;
            count += heard && !leaving ? 1 : 0;
            heardCount += heard ? 1 : 0;
        }
        m_threeHeardTicks += heardCount == OnAirEngine::kDecks ? 1 : 0;
        return count;
    }
    bool fading()
    {
        for (int n = 1; n <= OnAirEngine::kDecks; ++n)
            if (engine().deck(n).FadeIn || engine().deck(n).FadeOut)
                return true;
        return false;
    }
    // START would add a third deck over a segue: the operator waits for it.
    bool startWouldStack()
    {
        int count = 0;
        for (int n = 1; n <= OnAirEngine::kDecks; ++n)
            count += sounding(n) ? 1 : 0;
        return count > 1 || fading();
    }

    void pressKey(Action action)
    {
        OnAirEngine::KeyOutcome outcome = OnAirEngine::KeyOutcome::None;
        switch (action) {
        case Action::CtrlEnter:
        case Action::Enter:
            if (startWouldStack()) {
                --m_done.at(std::size_t(action));
                return;
            }
            if (engine().flags().HoldOn)
                for (int n = 1; n <= OnAirEngine::kDecks; ++n)
                    m_held.at(std::size_t(n - 1)) = sounding(n);
            outcome = action == Action::Enter
                          ? engine().FormKeyPress("\r", Qt::NoModifier)
                          : engine().FormKeyDown(Qt::Key_Return, Qt::ControlModifier);
            break;
        case Action::CartKey: {
            const int cart = 1 + draw(CartBank::kCarts);
            outcome = engine().FormKeyDown(Qt::Key_F1 + cart - 1, Qt::NoModifier);
            if (outcome == OnAirEngine::KeyOutcome::ChooseCartItem)
                fillMarkedCart();
            return;
        }
        case Action::F4:
            outcome = engine().FormKeyDown(Qt::Key_F4, Qt::NoModifier);
            break;
        case Action::F5:
            outcome = engine().FormKeyDown(Qt::Key_F5, Qt::NoModifier);
            break;
        case Action::F9:
            outcome = engine().FormKeyDown(Qt::Key_F9, Qt::NoModifier);
            break;
        case Action::F10:
            outcome = engine().FormKeyDown(Qt::Key_F10, Qt::NoModifier);
            break;
        case Action::Zero:
            outcome = engine().FormKeyPress("0", Qt::NoModifier);
            break;
        default:
            outcome = engine().FormKeyDown(Qt::Key_0, Qt::ControlModifier | Qt::KeypadModifier);
            break;
        }
        EXPECT_EQ(outcome, OnAirEngine::KeyOutcome::None) << where("a key");
    }

    // The search form's Select on the marked cart: a jingle or a promo.
    void fillMarkedCart()
    {
        const Row& row = m_library.at(std::size_t(24 + draw(14)));
        fillCartSlot(*searchSettings(StudioProgram::Tessaly).cartFill, row.item,
                     engine().cartHost());
        ++m_cartFills;
    }
    void pressCart(Qt::MouseButton button)
    {
        const int cart = 1 + draw(CartBank::kCarts);
        if (engine().PanelCartMouseDown(cart, button)) {
            EXPECT_EQ(button, Qt::LeftButton) << where("a cart");
            fillMarkedCart();
        }
    }

    void edit(Action action)
    {
        if (!m_editor) {
            // F6: the window opens the editor.
            ASSERT_EQ(engine().FormKeyDown(Qt::Key_F6, Qt::NoModifier),
                      OnAirEngine::KeyOutcome::OpenEditor);
            m_editor = engine().makeEditor([this] {
                return std::optional<AudioItem>(m_library.at(std::size_t(draw(41))).item);
            });
            m_editor->FormActivate();
        }
        if (m_editor->positioning())
            return;
        const int rows = int(m_editor->lines().size());
        if (rows == 0) {
            // The list always holds its trailer: an editor that shows nothing
            // is counted, the first one told at the end, and closed again.
            if (m_emptyEditors++ == 0)
                m_firstEmptyEditor = where("the editor opened on no rows");
            m_editor.reset();
            return;
        }
        m_editor->selectRow(draw(rows));
        switch (action) {
        case Action::EditorInsert:
            m_editor->VrDemoButtonInsertClick();
            break;
        case Action::EditorRemove:
            remove();
            break;
        case Action::EditorUp:
            m_editor->VrDemoButtonMUpClick();
            break;
        case Action::EditorDown:
            m_editor->VrDemoMDownClick();
            break;
        default:
            m_editor->VrDemoButtonBackClick();
            m_editor.reset();
            break;
        }
    }
    // Any row but the one on air: the editor asks once, and the row goes.
    void remove()
    {
        const AudioItem row = m_editor->selected();
        if (row.artist == m_editor->onAirArtist() && row.title == m_editor->onAirTitle())
            return;
        const int before = int(m_editor->lines().size());
        m_studio.dialogs.answerConfirm(true);
        m_editor->VrDemoRemoveClick();
        EXPECT_TRUE(m_studio.dialogs.allUsed()) << where("remove asked nothing");
        m_studio.dialogs.verifyAllUsed();
        EXPECT_EQ(int(m_editor->lines().size()), before - 1) << where("remove");
    }

    // One 100 ms step of the main window's timers and of the open editor's.
    void tick()
    {
        m_studio.tick();
        if (m_editor)
            m_editor->TimerTrackerTimer();
        ++m_tick;
        EXPECT_LE(staying(), 2) << where("three main decks on air");
    }

    // STOP twice or a hold leaves silence: the operator starts again.
    void operatorKeepsTheAirGoing()
    {
        for (int n = 1; n <= OnAirEngine::kDecks; ++n)
            if (sounding(n))
                return;
        engine().VrDemoButtonStartClick();
        ++m_restarts;
    }

    void checkPlaylist(const char* when)
    {
        const QStringList artists = m_studio.storedColumn("ARTIST");
        ASSERT_GE(artists.size(), 2) << where(when);
        EXPECT_EQ(artists.count(QString::fromLatin1(playlist::kEndMarkerArtist)), 1) << where(when);
        EXPECT_EQ(artists.count(QString::fromLatin1(playlist::kCreatedMarkerArtist)), 1)
            << where(when);
        EXPECT_EQ(artists.mid(artists.size() - 2),
                  QStringList({playlist::kEndMarkerArtist, playlist::kCreatedMarkerArtist}))
            << where(when);
        EXPECT_FALSE(engine().flags().EndReached) << where(when);
        EXPECT_TRUE(engine().messages().isEmpty())
            << where(when) << " told " << engine().messages().join('\n').toStdString();
        m_rows = int(artists.size());
    }

    Studio m_studio;
    std::mt19937 m_random{kSeed};
    std::vector<Row> m_library;
    std::unique_ptr<OnAirEditor> m_editor;
    // The decks that played on when START ended a hold.
    std::array<bool, OnAirEngine::kDecks> m_held{};
    // The last actions, as "action@tick", for a failure's message.
    QStringList m_history;
    std::array<int, int(Action::Count)> m_done{};
    int m_step = 0;
    int m_tick = 0;
    int m_restarts = 0;
    int m_emptyEditors = 0;
    std::string m_firstEmptyEditor;
    int m_threeHeardTicks = 0;
    int m_nextStart = 0;
    int m_shuffleStarts = 1;
    int m_cartFills = 0;
    int m_rows = 0;
};

// A day of shuffle play, Music, Jingle, Music, Promo, Music, News, while the
// operator edits the list, fires carts and presses keys at random: the list
// keeps its one trailer, nothing fails inside a tick, and at most two main
// decks are heard at once.
TEST(ShuffleSoak, TwentyFourHoursOfShuffleWithEditsCartsAndKeys)
{
    const std::clock_t cpuStart = std::clock();
    ShuffleDay day;
    day.startShuffle();
    ASSERT_FALSE(::testing::Test::HasFailure());
    day.run();
    ASSERT_FALSE(::testing::Test::HasFailure());
    EXPECT_EQ(day.ticks(), kDayTicks);
    EXPECT_TRUE(day.engine().flags().ShuffleMode);
    day.studio().dialogs.verifyAllUsed();

    const int played = int(day.studio().link.songs.size());
    int actions = 0;
    for (int count : day.done())
        actions += count;
    EXPECT_GT(played, 1000);
    EXPECT_EQ(day.emptyEditors(), 0) << day.firstEmptyEditor();
    std::printf("shuffle soak: %d simulated hours, %d items played, %d actions (%d steps), "
                "%d shuffle starts, %d restarts after silence, %d cart fills, %d ticks with three "
                "decks heard, %d rows at the end, %.1f CPU seconds\n",
                day.ticks() / 36000, played, actions, day.steps(), day.shuffleStarts(),
                day.restarts(), day.cartFills(), day.threeHeardTicks(), day.rows(),
                double(std::clock() - cpuStart) / CLOCKS_PER_SEC);
}

} // namespace
} // namespace kelvo
