/*
 * Tests BroadcasterLink against a fake broadcaster API that records every call and holds each
 * call's completion until the test answers it. Each test can therefore choose the order of sends,
 * replies and failures step by step. The fixture writes the switch file and creates an empty file
 * where the link expects the broadcaster program. It gathers errors, link-state changes and
 * restart notices through the link's settings callbacks.
 */
#include "studio_common/BroadcasterLink.h"

#include "platform/core/LineFile.h"
#include "testsupport/TestEnvironment.h"

#include <QFile>
#include <deque>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

// Records what the link sends; results are given by the test when it likes.
struct FakeSendrix
{
    QStringList calls;
    // Completions are held in call order, and answer() always completes the oldest one, so a test
    // answers calls first in, first out.
    std::deque<ISendrixApi::Result> pending;
    // The latest client's notice that its broadcaster went.
    std::function<void()> gone;

    void answer(bool ok, const QString& error = {})
    {
        // An ASSERT in a void helper returns only from answer, not from the test; the failure is
        // still recorded.
        ASSERT_FALSE(pending.empty());
        auto done = std::move(pending.front());
        pending.pop_front();
        // An empty completion is consumed without being called.
        if (done)
            done(ok, error);
    }
};

class FakeApi final : public ISendrixApi
{
public:
    explicit FakeApi(FakeSendrix& sendrix) : m_sendrix(sendrix) {}
    void create(Result done) override { record("create", std::move(done)); }
    // Song changes are recorded by their query text, so tests compare the exact encoded string.
    void songChange(const QString& text, Result done) override { record(text, std::move(done)); }
    void setVisible(bool, Result done) override { record("visible", std::move(done)); }
    // release takes no completion, so it adds to calls but never to pending.
    void release() override { m_sendrix.calls.append("release"); }
    void whenGone(std::function<void()> gone) override { m_sendrix.gone = std::move(gone); }

private:
    void record(const QString& call, Result done)
    {
        m_sendrix.calls.append(call);
        m_sendrix.pending.push_back(std::move(done));
    }
    FakeSendrix& m_sendrix;
};

class BroadcasterLinkTest : public ::testing::Test
{
protected:
    BroadcasterLinkTest()
    {
        sendrixProgram = test::suiteRoot() + "/sendrix";
        QFile program(sendrixProgram);
        // Opening for writing creates an empty file; the "program absent" case removes it again.
        program.open(QIODevice::WriteOnly);
    }

    std::unique_ptr<BroadcasterLink> makeLink(int line = 19)
    {
        BroadcasterLink::Settings s;
        s.switchFile = switchFile;
        s.switchLine = line;
        s.sendrixProgram = sendrixProgram;
        s.createApi = [this] { return std::make_unique<FakeApi>(sendrix); };
        s.reportError = [this](const QString& e) { errors.append(e); };
        s.linkChanged = [this](bool on) { linkStates.push_back(on); };
        s.reportRestart = [this](const QString& text) { restarts.append(text); };
        return std::make_unique<BroadcasterLink>(s);
    }

    void writeSwitchLine(int line, const QString& value)
    {
        QStringList lines;
        // Writes 21 lines, every one "FALSE" except the chosen line.
        for (int i = 1; i <= 21; ++i)
            lines.append(i == line ? value : "FALSE");
        linefile::write(switchFile, lines);
    }

    std::unique_ptr<BroadcasterLink> connectedLink()
    {
        writeSwitchLine(19, "TRUE");
        auto link = makeLink();
        link->connectBroadcaster();
        sendrix.answer(true);
        // The create is answered as a success, so the link is made; calls are then cleared so each
        // test sees only what follows.
        sendrix.calls.clear();
        return link;
    }

    QString switchFile = test::suiteRoot() + "/Plugins.ini";
    QString sendrixProgram;
    FakeSendrix sendrix;
    QStringList errors;
    QStringList restarts;
    std::vector<bool> linkStates;
};

TEST_F(BroadcasterLinkTest, LinksOnlyWhenItsSwitchLineIsTrueAndTheProgramIsThere)
{
    struct Case
    {
        const char* what;
        QStringList file; // empty: no file
        bool programThere;
        bool linked;
    };
    QStringList trueAt19;
    for (int i = 1; i <= 21; ++i)
        trueAt19.append(i == 19 ? "TRUE" : "FALSE");
    QStringList lowerCase = trueAt19;
    lowerCase[18] = "true";
    QStringList trailingBlank = trueAt19;
    trailingBlank[18] = "TRUE ";
    const Case cases[] = {
        {"no switch file", {}, true, false},
        {"line 19 TRUE", trueAt19, true, true},
        {"line 19 lower case", lowerCase, true, false},
        {"line 19 with a blank", trailingBlank, true, false},
        {"file shorter than 19 lines", trueAt19.mid(0, 18), true, false},
        {"program absent", trueAt19, false, false},
    };
    for (const Case& c : cases) {
        // Each case starts without a switch file; an empty list in the case means none is written.
        QFile::remove(switchFile);
        if (!c.file.isEmpty())
            linefile::write(switchFile, c.file);
        // The program file is removed for the last case only and is never recreated, so that case
        // must stay last.
        if (!c.programThere)
            QFile::remove(sendrixProgram);
        sendrix.calls.clear();
        auto link = makeLink();
        link->connectBroadcaster();
        EXPECT_EQ(link->broadcasterOn(), c.linked) << c.what;
        // A create call is expected only when both conditions hold; otherwise the API sees no call
        // at all.
        EXPECT_EQ(sendrix.calls, c.linked ? QStringList{"create"} : QStringList{}) << c.what;
    }
}

TEST_F(BroadcasterLinkTest, SendsEachDifferentSongOnceWithItsDuration)
{
    auto link = connectedLink();
    EXPECT_EQ(linkStates, std::vector<bool>{true});

    // The expected text shows "00:03:45" sent as duration 225000, that is 225 seconds times 1000.
    link->sendSongChange("Any Band", "Rain", "Music", "00:03:45");
    sendrix.answer(true);
    link->sendSongChange("Any Band", "Rain", "Music", "00:03:45");
    link->sendSongChange("", "Station ID", "Jingle", "00:00:00");
    sendrix.answer(true);
    link->sendSongChange("", "Station ID", "Jingle", "00:00:07"); // same artist, title, type
    // The jingle's empty artist gives no "&artist=" pair at all, and spaces and '/' appear as %20
    // and %2F.
    EXPECT_EQ(
        sendrix.calls,
        (QStringList{"&artist=Any%20Band&title=Rain&album=Music&duration=225000&filename=n%2Fa",
                     "&title=Station%20ID&album=Jingle&duration=0&filename=n%2Fa"}));
}

TEST_F(BroadcasterLinkTest, FailedSongChangeIsSwallowedAndSentAgainNextTime)
{
    auto link = connectedLink();
    link->sendSongChange("A", "T", "Music", "00:01:00");
    // After the failed send the same song is sent again, and the test expects no call to
    // reportError.
    sendrix.answer(false, "Sendrix is gone");
    link->sendSongChange("A", "T", "Music", "00:01:00");
    EXPECT_EQ(sendrix.calls.size(), 2);
    EXPECT_TRUE(errors.isEmpty());

    link->sendSongChange("B", "T", "Music", "not a time");
    EXPECT_EQ(sendrix.calls.size(), 2) << "an unreadable cue-out point sends nothing";
}

TEST_F(BroadcasterLinkTest, ASongOnItsWayIsNotSentTwiceAndAFailureLetsTheNextStartSendIt)
{
    auto link = connectedLink();
    link->sendSongChange("A", "T", "Music", "00:01:00");
    link->sendSongChange("A", "T", "Music", "00:01:00"); // before the broadcaster answered
    EXPECT_EQ(sendrix.calls.size(), 1);
    // After this failure the song counts as not sent, so the next identical start sends it.
    sendrix.answer(false, "timed out");
    link->sendSongChange("A", "T", "Music", "00:01:00");
    EXPECT_EQ(sendrix.calls.size(), 2);
    sendrix.answer(true);

    // B fails while the broadcaster still shows A: a later B goes out, A does not.
    link->sendSongChange("B", "T", "Music", "00:01:00");
    // B's failure leaves A as the last song sent: A again sends nothing, while B is sent once more
    // as the fourth call.
    sendrix.answer(false, "timed out");
    link->sendSongChange("A", "T", "Music", "00:01:00");
    link->sendSongChange("B", "T", "Music", "00:01:00");
    ASSERT_EQ(sendrix.calls.size(), 4);
    EXPECT_TRUE(sendrix.calls.at(3).startsWith("&artist=B&"));
}

TEST_F(BroadcasterLinkTest, AFailedLinkIsToldOnceAndTriedAgainAsTheNextSongStarts)
{
    writeSwitchLine(19, "TRUE");
    auto link = makeLink();
    link->connectBroadcaster();
    link->sendSongChange("A", "T", "Music", "00:01:00"); // waits for the link
    // The failed create gives one error that starts with the API's text, plus one
    // linkChanged(false).
    sendrix.answer(false, "Sendrix could not be started.");
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("Sendrix could not be started. Song titles do not reach the "
                                     "broadcaster until the link is made"))
        << errors[0].toStdString();
    EXPECT_FALSE(link->broadcasterOn());
    EXPECT_EQ(linkStates, std::vector<bool>{false});
    EXPECT_EQ(sendrix.calls, QStringList{"create"}) << "no song goes to a broadcaster not there";

    // The next start tries again; its failure is not told a second time.
    link->sendSongChange("B", "T", "Music", "00:01:00");
    sendrix.answer(false, "Sendrix could not be started.");
    EXPECT_EQ(errors.size(), 1);

    // Sendrix can be started now: the link is made and the song of that start goes out.
    link->sendSongChange("C", "T", "Music", "00:01:00");
    EXPECT_TRUE(link->broadcasterOn());
    sendrix.answer(true);
    EXPECT_EQ(linkStates, (std::vector<bool>{false, true}));
    ASSERT_EQ(sendrix.calls.size(), 4);
    // The three creates come from the starts of A, B and C; neither failed song was sent.
    EXPECT_EQ(sendrix.calls.mid(0, 3), (QStringList{"create", "create", "create"}));
    EXPECT_TRUE(sendrix.calls[3].startsWith("&artist=C&")) << sendrix.calls[3].toStdString();
}

TEST_F(BroadcasterLinkTest, ALinkThatKeepsFailingIsTriedABoundedNumberOfTimes)
{
    writeSwitchLine(19, "TRUE");
    auto link = makeLink();
    link->connectBroadcaster();
    // Each pending create is answered with a failure before the next song start, over three times
    // kLinkAttempts starts.
    for (int song = 1; song <= 3 * BroadcasterLink::kLinkAttempts; ++song) {
        if (!sendrix.pending.empty())
            sendrix.answer(false, "Sendrix could not be started.");
        link->sendSongChange(QString::number(song), "T", "Music", "00:01:00");
    }
    // Creates stop at kLinkAttempts, no song is ever sent, and the failure is reported only once.
    EXPECT_EQ(sendrix.calls.count("create"), BroadcasterLink::kLinkAttempts);
    EXPECT_EQ(sendrix.calls.size(), BroadcasterLink::kLinkAttempts);
    EXPECT_EQ(errors.size(), 1);
}

// The broadcaster that held the reference went (killed, crashed): a new one
// would count a bare song change as a client that came and left, and end.
// So the link is made again at once, the reference first and the song on
// air next, and the operator is told once it is back.
TEST_F(BroadcasterLinkTest, ABroadcasterThatWentIsLinkedAgainReferenceFirstAndToldOnce)
{
    auto link = connectedLink();
    link->sendSongChange("A", "One", "Music", "00:03:00");
    sendrix.answer(true);
    sendrix.calls.clear();

    // Calling the stored handler acts as the broadcaster ending; the test expects a create at
    // once, without waiting for a song start.
    sendrix.gone();
    EXPECT_EQ(sendrix.calls, QStringList{"create"});
    EXPECT_TRUE(link->broadcasterOn());
    EXPECT_TRUE(restarts.isEmpty()) << "told when it is back, not before";
    sendrix.answer(true);
    ASSERT_EQ(sendrix.calls.size(), 2);
    // Once the new create succeeds, the song last sent goes out again, and only then is the
    // restart reported.
    EXPECT_TRUE(sendrix.calls[1].startsWith("&artist=A&title=One&")) << "the song on air";
    EXPECT_EQ(restarts,
              QStringList{"The Internet broadcaster Sendrix had ended; it was started again."});
    // This answers the resent song; B then goes out normally, with no second restart notice.
    sendrix.answer(true);
    link->sendSongChange("B", "Two", "Music", "00:03:00");
    sendrix.answer(true);
    EXPECT_EQ(sendrix.calls.size(), 3);
    EXPECT_EQ(restarts.size(), 1);

    // Gone again, and this time it cannot be started: the failure is told,
    // the next song start links, and the operator hears it is back.
    sendrix.gone();
    // The failed re-create is told through reportError; C's start then calls create again, so
    // calls.mid(3) holds two creates and then C.
    sendrix.answer(false, "Sendrix could not be started.");
    EXPECT_EQ(errors.size(), 1);
    link->sendSongChange("C", "Three", "Music", "00:03:00");
    sendrix.answer(true);
    EXPECT_EQ(sendrix.calls.mid(3), (QStringList{"create", "create",
                                                 "&artist=C&title=Three&album=Music&duration="
                                                 "180000&filename=n%2Fa"}));
    EXPECT_EQ(restarts.size(), 2);
    EXPECT_TRUE(errors.size() == 1 && linkStates.back());

    // Released by the studio's Exit, nothing is linked again.
    sendrix.answer(true);
    link->release();
    sendrix.calls.clear();
    // After release, a broadcaster going triggers no call.
    sendrix.gone();
    EXPECT_TRUE(sendrix.calls.isEmpty());
}

TEST_F(BroadcasterLinkTest, ABroadcasterThatGoesRightAfterEachLinkIsLinkedABoundedNumberOfTimes)
{
    auto link = connectedLink();
    link->sendSongChange("A", "One", "Music", "00:03:00");
    // Each broadcaster takes the reference and dies on the song.
    for (int i = 0; i < 3 * BroadcasterLink::kLinkAttempts; ++i) {
        while (!sendrix.pending.empty()) {
            // The oldest pending call sits at calls.size() - pending.size(); only creates succeed,
            // so each song send fails and the broadcaster then goes.
            const QString call = sendrix.calls[sendrix.calls.size() - sendrix.pending.size()];
            sendrix.answer(call == "create");
        }
        sendrix.gone();
    }
    // calls was cleared after the first create, so kLinkAttempts - 1 creates here make
    // kLinkAttempts in all.
    EXPECT_EQ(sendrix.calls.count("create"), BroadcasterLink::kLinkAttempts - 1)
        << "the first link counts too";
}

TEST_F(BroadcasterLinkTest, ShowAndReleaseGoToTheBroadcaster)
{
    auto link = connectedLink();
    link->showBroadcaster();
    sendrix.answer(false, "Access denied");
    EXPECT_EQ(errors, QStringList{"Access denied"}) << "a failed show reaches the operator";
    link->release();
    // release goes to the API with no completion, and afterwards the link reports itself off.
    EXPECT_EQ(sendrix.calls, (QStringList{"visible", "release"}));
    EXPECT_FALSE(link->broadcasterOn());
}

} // namespace
} // namespace kelvo
