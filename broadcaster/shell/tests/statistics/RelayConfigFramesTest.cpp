#include "broadcaster/plugins/IPluginConfig.h"
#include "broadcaster/shell/core/BuiltinRelayPlugins.h"
#include "broadcaster/shell/settings/TConfigDoc_XML.h"
#include "broadcaster/shell/tests/common/ModalSteps.h"
#include "broadcaster/shell/ui/statistics/RelayConfigPlugins.h"
#include "broadcaster/shell/ui/statistics/TfrmRelay_Abacast.h"
#include "broadcaster/shell/ui/statistics/TfrmRelay_Icecast.h"
#include "broadcaster/shell/ui/statistics/TfrmRelay_Icecast2.h"
#include "broadcaster/shell/ui/statistics/TfrmRelay_Live365.h"
#include "broadcaster/shell/ui/statistics/TfrmRelay_OSV.h"
#include "broadcaster/shell/ui/statistics/TfrmRelay_P2PStreamer.h"
#include "broadcaster/shell/ui/statistics/TfrmRelay_Shoutcast.h"
#include "broadcaster/shell/ui/statistics/TfrmRelay_Shoutcast_old.h"
#include "broadcaster/shell/ui/statistics/TfrmRelay_Steamcast.h"
#include "broadcaster/streaming/tests/RelayTestSupport.h"
#include "testsupport/LoopbackPeer.h"
#include "testsupport/peers/HttpTestServer.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QStyle>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace kelvo {
namespace {

using FrameMaker = std::function<std::unique_ptr<TfrmRelayPage>(const RelayServices&)>;

template <typename Frame> FrameMaker make()
{
    return [](const RelayServices& services) { return std::make_unique<Frame>(services); };
}

struct Page
{
    const char* kind;
    FrameMaker maker;
    const char* caption;
    QStringList written; // in order
    QString server;
    QString format; // empty: not written
    QString details;
};

const QStringList kHostPort{"Host", "Port"};
const QString kLocal = QStringLiteral("http://localhost:8000");

// The pages in the order the relay editor offers them.
const std::vector<Page>& pages()
{
    static const std::vector<Page> all{
        {"Live365",
         make<TfrmRelay_Live365>(),
         "Live365 Statistic relay configuration",
         {"Username", "Password", "Bitrate", "Color", "Server", "Format", "Details", "IsPrivate"},
         "Live365",
         "MP3",
         "Live365: plumtree"},
        {"Shoutcast", make<TfrmRelay_Shoutcast>(), "Shoutcast Statistic relay configuration",
         kHostPort + QStringList{"Password", "Color", "Server", "Format", "Details", "IsPrivate"},
         "Shoutcast", "MP3", kLocal},
        {"old Shoutcast", make<TfrmRelay_Shoutcast_old>(),
         "Shoutcast Statistic relay configuration",
         kHostPort + QStringList{"Color", "Server", "Format", "Details", "IsPrivate"}, "Shoutcast",
         "MP3", kLocal},
        {"Icecast 1", make<TfrmRelay_Icecast>(), "IceCast Statistic relay configuration",
         kHostPort +
             QStringList{"Password", "Alias", "Color", "Server", "Format", "Details", "IsPrivate"},
         "Icecast", "MP3", kLocal},
        {"Icecast 2", make<TfrmRelay_Icecast2>(), "IceCast2 Statistic relay configuration",
         kHostPort + QStringList{"Alias", "Color", "Server", "Format", "Details", "IsPrivate",
                                 "AdminUsername", "AdminPassword"},
         "Icecast2", "Unkown", kLocal + "/live"},
        {"media point", make<TfrmRelay_OSV>(), "OSV Statistic relay configuration",
         kHostPort + QStringList{"Username", "Password", "Alias", "OstrelID", "Bitrate", "Color",
                                 "Server", "Format", "Details", "IsPrivate"},
         "OSV", "WMA", "http://wms01.ostrel.example:8008/Choose one"},
        {"Steamcast", make<TfrmRelay_Steamcast>(), "Steamcast Statistic relay configuration",
         kHostPort + QStringList{"Username", "Password", "Alias", "Color", "Server", "Details",
                                 "IsPrivate"},
         "Steamcast", QString(), kLocal + "/"},
        {"Abacast",
         make<TfrmRelay_Abacast>(),
         "Abacast Statistic relay configuration",
         {"URL", "Color", "Server", "Format", "Details", "IsPrivate"},
         "Abacast",
         "MP3",
         "http://stats.abacast.example/myradio.xml"},
        {"peer-to-peer", make<TfrmRelay_P2PStreamer>(), "P2P Streamer stats",
         kHostPort + QStringList{"Password", "Color", "Server", "Format", "Details", "IsPrivate"},
         "P2PStreamer", "MP3", kLocal},
    };
    return all;
}

QStringList keysInOrder(const IConfigDoc& section)
{
    QStringList keys;
    const QRegularExpression element(QStringLiteral("<([A-Za-z]+)>"));
    for (const auto& match : element.globalMatch(section.GetSectionText()))
        keys.append(match.captured(1));
    return keys;
}

class RelayConfigFramesTest : public ::testing::Test
{
protected:
    test::RelayRig rig;
    TConfigDoc_XML document{QString()};
};

// A new relay starts from the page's defaults: the scratch section is empty.
TEST_F(RelayConfigFramesTest, EmptySectionSavesTheDefaultsInTheKeyOrderTheRelaysLoad)
{
    const std::vector<BuiltinPlugin> relayKinds = builtinRelayPlugins(rig.services);
    const std::vector<BuiltinPlugin> configs = builtinRelayConfigPlugins(rig.services);
    ASSERT_EQ(configs.size(), pages().size());
    for (std::size_t i = 0; i < pages().size(); ++i) {
        const Page& page = pages()[i];
        SCOPED_TRACE(page.kind);
        const ConfigDocPtr section =
            document.GetSection(QString::fromLatin1(page.kind).remove(' '));
        const auto frame = page.maker(rig.services);
        frame->Load(*section);
        frame->Save(*section);
        EXPECT_EQ(frame->captionText(), page.caption);
        EXPECT_EQ(keysInOrder(*section), page.written);
        EXPECT_EQ(section->ReadInteger("Color", -1), 8404992);
        EXPECT_EQ(section->ReadBool("IsPrivate", false), page.server == "P2PStreamer");
        EXPECT_EQ(section->ReadString("Server", {}), page.server);
        EXPECT_EQ(section->ReadString("Details", {}), page.details);
        if (!page.format.isEmpty()) {
            EXPECT_EQ(section->ReadString("Format", {}), page.format);
        }

        // The relay of the page's GUID takes what the page wrote.
        const PluginInfo* config = configs[i].info();
        const auto kind = std::find_if(relayKinds.begin(), relayKinds.end(), [&](const auto& k) {
            return QLatin1String(k.info()->GUID) == QLatin1String(config->GUID);
        });
        ASSERT_NE(kind, relayKinds.end());
        EXPECT_STREQ(config->Description, kind->info()->Description);
        EXPECT_EQ(config->Version, 0x100);
        const auto relay = std::dynamic_pointer_cast<IRelay>(kind->maker());
        relay->Load(*section);
        EXPECT_TRUE(relay->GetServer().startsWith(page.server)) << relay->GetServer().toStdString();
        EXPECT_EQ(relay->GetColor(), 8404992u);
        if (!page.format.isEmpty()) {
            EXPECT_EQ(relay->GetFormat(), page.format) << "until the first poll";
        }
    }
}

TEST_F(RelayConfigFramesTest, StoredValuesComeBackUnchangedAndPasswordsAreMasked)
{
    for (const Page& page : pages()) {
        SCOPED_TRACE(page.kind);
        document.Clear();
        const ConfigDocPtr stored = document.GetSection("Stored");
        for (const QString& key : page.written) {
            if (key == "Bitrate" || key == "Color" || key == "OstrelID")
                stored->WriteInteger(key, 5);
            else if (key == "IsPrivate")
                stored->WriteBool(key, page.server != "P2PStreamer");
            else if (key != "Server" && key != "Format" && key != "Details")
                stored->WriteString(key, "v-" + key);
        }
        const auto frame = page.maker(rig.services);
        frame->Load(*stored);
        const ConfigDocPtr saved = document.GetSection("Saved");
        frame->Save(*saved);
        for (const QString& key : page.written) {
            if (key == "Server" || key == "Format" || key == "Details")
                continue;
            const QString expected = page.server == "Steamcast" && key == "Alias"
                                         ? QStringLiteral("/v-Alias")
                                         : stored->ReadString(key, "missing");
            EXPECT_EQ(saved->ReadString(key, {}), expected) << key.toStdString();
        }
        for (QLineEdit* edit : frame->findChildren<QLineEdit*>()) {
            if (edit->objectName().contains("Password")) {
                EXPECT_EQ(edit->echoMode(), QLineEdit::Password)
                    << edit->objectName().toStdString();
            }
            if (edit->echoMode() == QLineEdit::Password) {
                EXPECT_EQ(
                    edit->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, edit),
                    '*')
                    << edit->objectName().toStdString();
            }
        }
    }
}

TEST_F(RelayConfigFramesTest, MediaPointChoiceIsSplitIntoNumberAndAlias)
{
    struct Case
    {
        QString shown;
        int id;
        QString alias;
    };
    for (const Case& c : {Case{"12 - jazz", 12, "jazz"}, Case{"0 - Choose one", 0, "Choose one"},
                          Case{"x - talk", 0, "talk"}, Case{"7", 7, ""}}) {
        TfrmRelay_OSV frame(rig.services);
        auto* alias = frame.findChild<QComboBox*>("eAlias");
        ASSERT_FALSE(alias->isEditable()) << "its text changes only by choosing an item";
        alias->addItem(c.shown);
        alias->setCurrentIndex(alias->count() - 1);
        const ConfigDocPtr section = document.GetSection("OSV" + QString::number(c.id));
        frame.Save(*section);
        EXPECT_EQ(section->ReadInteger("OstrelID", -1), c.id) << c.shown.toStdString();
        EXPECT_EQ(section->ReadString("Alias", "missing"), c.alias) << c.shown.toStdString();
    }
    const ConfigDocPtr stored = document.GetSection("Stored");
    stored->WriteString("Alias", "rock");
    stored->WriteInteger("OstrelID", 31);
    TfrmRelay_OSV loaded(rig.services);
    loaded.Load(*stored);
    EXPECT_EQ(loaded.findChild<QComboBox*>("eAlias")->currentText(), "31 - rock");
}

// Keys would step through the list: the stored choice stays until the
// operator picks another item.
TEST_F(RelayConfigFramesTest, MediaPointChoiceIgnoresKeys)
{
    const ConfigDocPtr stored = document.GetSection("Stored");
    stored->WriteString("Alias", "jazz");
    stored->WriteInteger("OstrelID", 7);
    TfrmRelay_OSV frame(rig.services);
    frame.Load(*stored);
    auto* alias = frame.findChild<QComboBox*>("eAlias");
    alias->addItem("9 - rock");
    alias->setFocus();
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_End, Qt::Key_PageDown, Qt::Key_9, Qt::Key_R})
        QTest::keyClick(alias, key);
    EXPECT_EQ(alias->currentText(), "7 - jazz");
    const ConfigDocPtr saved = document.GetSection("Saved");
    frame.Save(*saved);
    EXPECT_EQ(saved->ReadInteger("OstrelID", -1), 7);
    EXPECT_EQ(saved->ReadString("Alias", {}), "jazz");
}

TEST_F(RelayConfigFramesTest, SteamcastAliasAlwaysStartsWithASlash)
{
    for (const auto& [typed, saved] : {std::pair{"live", "/live"}, {"/live", "/live"}, {"", "/"}}) {
        TfrmRelay_Steamcast frame(rig.services);
        frame.findChild<QComboBox*>("eAlias")->setEditText(typed);
        const ConfigDocPtr section = document.GetSection("Steamcast");
        frame.Save(*section);
        EXPECT_EQ(section->ReadString("Alias", {}), saved) << typed;
    }
    const ConfigDocPtr stored = document.GetSection("Stored");
    stored->WriteString("Alias", "/jazz");
    TfrmRelay_Steamcast loaded(rig.services);
    loaded.Load(*stored);
    auto* alias = loaded.findChild<QComboBox*>("eAlias");
    EXPECT_EQ(alias->count(), 1);
    EXPECT_EQ(alias->currentText(), "/jazz");
}

// The page shows in the host dialog: OK writes the section, Cancel and the
// close box leave it exactly as it was.
TEST_F(RelayConfigFramesTest, ConfigureWritesOnOkOnly)
{
    const std::vector<BuiltinPlugin> configs = builtinRelayConfigPlugins(rig.services);
    const auto config = std::dynamic_pointer_cast<IPluginConfig>(configs[1].maker());
    ASSERT_NE(config, nullptr);
    const ConfigDocPtr section = document.GetSection("Relay");
    section->WriteString("Host", "old.example");
    const QString before = section->GetSectionText();

    for (const auto& close : std::vector<std::function<void(QWidget*)>>{
             [](QWidget* d) { QTest::keyClick(d, Qt::Key_Escape); },
             [](QWidget* d) { d->close(); }}) {
        test::whenModal("foPluginConfig", [&](QWidget* dialog) {
            dialog->findChild<QLineEdit*>("eHost")->setText("changed.example");
            close(dialog);
        });
        EXPECT_FALSE(config->Configure(*section));
        EXPECT_EQ(section->GetSectionText(), before);
    }

    test::whenModal("foPluginConfig", [](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Shoutcast Statistic relay configuration");
        auto* host = dialog->findChild<QLineEdit*>("eHost");
        EXPECT_EQ(host->text(), "old.example");
        host->setText("new.example");
        QTest::keyClick(host, Qt::Key_Return);
    });
    EXPECT_TRUE(config->Configure(*section));
    EXPECT_EQ(section->ReadString("Host", {}), "new.example");
    EXPECT_EQ(section->ReadString("Details", {}), "http://new.example:8000");
}

TEST_F(RelayConfigFramesTest, ColourSquareTakesTheChosenColour)
{
    TfrmRelay_Shoutcast frame(rig.services);
    test::whenModal("CD", [](QWidget* dialog) {
        auto* colours = qobject_cast<QColorDialog*>(dialog);
        colours->setCurrentColor(QColor(0x11, 0x22, 0x33));
        colours->accept();
    });
    frame.colorSquare()->click();
    EXPECT_EQ(frame.color(), 0x332211u) << "stored as blue, green, red";
}

// The pages that ask a server for its mount points, against a server on
// 127.0.0.1 that answers what each case says.
class MountListPagesTest : public ::testing::Test
{
protected:
    struct Case
    {
        QByteArray answer;
        QStringList items; // after the list was asked for
        QString message;   // the error box, empty when none
    };

    static QByteArray http(const char* status, const QByteArray& body = {})
    {
        return QByteArray("HTTP/1.0 ") + status + "\r\nContent-Type: text/xml\r\n\r\n" + body;
    }

    // Fills the page's host, port and login, asks for the list and checks
    // what the user sees.
    template <typename Page> void run(const Case& c, const char* user, const char* password)
    {
        answer = c.answer;
        Page page(services);
        page.template findChild<QWidget*>("eHost")->setProperty(
            page.template findChild<QComboBox*>("eHost") ? "currentText" : "text", "127.0.0.1");
        page.template findChild<QLineEdit*>("ePort")->setText(QString::number(server.port()));
        page.template findChild<QLineEdit*>("eUsername")->setText(user);
        page.template findChild<QLineEdit*>("ePassword")->setText(password);
        QString shown;
        if (!c.message.isEmpty())
            test::answerMessageBox(QMessageBox::Ok, &shown);
        page.FillMounts();
        auto* mounts = page.template findChild<QComboBox*>("eAlias");
        QStringList items;
        for (int i = 0; i < mounts->count(); ++i)
            items.append(mounts->itemText(i));
        EXPECT_EQ(items, c.items) << c.answer.toStdString();
        EXPECT_TRUE(shown.startsWith(c.message)) << shown.toStdString();
        EXPECT_FALSE(shown.contains(password)) << shown.toStdString();
        EXPECT_FALSE(shown.contains("http://")) << shown.toStdString();
    }

    std::mutex mutex;
    QByteArray answer;
    test::HttpTestServer server{[this](const QByteArray&) {
        std::lock_guard lock(mutex);
        return std::optional<QByteArray>(QByteArray(answer.constData(), answer.size()));
    }};
    QtMainLoop loop{qApp};
    HttpWorker worker{loop, {2000, 5000, 1024 * 1024}};
    RelayInstanceIds ids;
    RelayServices services{worker, loop, ids, {}};
};

TEST_F(MountListPagesTest, SteamcastAsksWithItsLoginAndNamesEachFailure)
{
    const QByteArray status = "<status><sources><source><mount>/live</mount></source>"
                              "<source><mount>/jazz</mount></source></sources></status>";
    for (const Case& c : {
             Case{http("200 OK", status), {"/live", "/jazz"}, {}},
             Case{http("401 Unauthorized"), {}, "Invalid username or password"},
             Case{http("404 Not Found"), {}, "Invalid host or port"},
             Case{http("500 Oops"),
                  {},
                  "Unable to connect to SteamCast server to retrieve list of source mounts (500)"},
             Case{http("200 OK", "<status><sources>"), {}, "Unable to parse XML.\r\n"},
         }) {
        run<TfrmRelay_Steamcast>(c, "dj", "steam-secret");
    }
    const QByteArray first = server.requests().value(0);
    EXPECT_TRUE(first.startsWith("GET /admin/status.xml ")) << first.toStdString();
    EXPECT_TRUE(first.contains("Authorization: Basic ZGo6c3RlYW0tc2VjcmV0")) << "dj:steam-secret";
}

// A server that is not there is no wrong host or port: the page says it
// could not connect, and why.
TEST_F(MountListPagesTest, SteamcastTellsARefusedConnectionWithItsReason)
{
    int closedPort = 0;
    {
        test::LoopbackListener gone;
        closedPort = gone.port();
    }
    TfrmRelay_Steamcast page(services);
    page.findChild<QLineEdit*>("eHost")->setText("127.0.0.1");
    page.findChild<QLineEdit*>("ePort")->setText(QString::number(closedPort));
    QString shown;
    test::answerMessageBox(QMessageBox::Ok, &shown);
    page.FillMounts();
    EXPECT_TRUE(shown.startsWith("Unable to connect to SteamCast server.\r\n"))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains("refused", Qt::CaseInsensitive)) << shown.toStdString();
}

// The pages ask with their own blocking client's Accept and User-Agent.
TEST_F(MountListPagesTest, PagesAskAsTheirOwnClient)
{
    const QByteArray ok = http("200 OK", "<status/>");
    run<TfrmRelay_Steamcast>({ok, {}, {}}, "dj", "pw");
    run<TfrmRelay_OSV>({ok, {"Err: , "}, "Err: , "}, "dj", "pw");
    answer = ok;
    TfrmRelay_Icecast2 icecast(services);
    icecast.findChild<QLineEdit*>("eHost")->setText("127.0.0.1");
    icecast.findChild<QLineEdit*>("ePort")->setText(QString::number(server.port()));
    icecast.FillMounts();
    ASSERT_EQ(server.requests().size(), 3);
    for (const QByteArray& request : server.requests()) {
        EXPECT_TRUE(request.contains("\r\nAccept: text/html, */*\r\n")) << request.toStdString();
        EXPECT_TRUE(request.contains("\r\nUser-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n"))
            << request.toStdString();
    }
}

TEST_F(MountListPagesTest, MediaPointListsTheAccountsOstrelsOrItsError)
{
    const QByteArray ostrels = "<osv><status><code>200</code></status><ostrels>"
                               "<ostrel><ostrelID>12</ostrelID><alias>jazz</alias></ostrel>"
                               "</ostrels></osv>";
    const QByteArray refused =
        "<osv><status><code>401</code><message>Bad login</message></status></osv>";
    for (const Case& c : {
             Case{http("200 OK", ostrels), {"12 - jazz"}, {}},
             Case{http("200 OK", refused), {"Err: 401, Bad login"}, "Err: 401, Bad login"},
             Case{http("500 Oops"),
                  {"0 - Choose one"},
                  "Unable to connect to OSV service. Please make sure you provided the correct "
                  "OSV Host and OSV Port.\r\n"},
         }) {
        run<TfrmRelay_OSV>(c, "station", "osv-secret");
    }
    EXPECT_TRUE(server.requests().value(0).startsWith(
        "GET /xml/stats.xml?username=station&password=osv%2Dsecret "))
        << server.requests().value(0).toStdString();
}

// The Icecast 1 page asks the administration console: one login, then the
// listing or a hang-up.
TEST_F(MountListPagesTest, IcecastConsoleListsItsMountpointsOrTellsTheFailure)
{
    const QByteArray login = "ADMIN con-pw\r\n\r\r\n\r\r\nsources\r\n";
    for (const bool answers : {true, false}) {
        test::LoopbackListener console;
        std::thread peer([&] {
            const int fd = console.accept(10000);
            if (fd < 0)
                return;
            const QByteArray received = test::readExactly(fd, int(login.size()));
            EXPECT_EQ(received, login);
            if (answers) {
                test::writeAll(fd,
                               "Listing sources\r\n[Id: 1] [Mountpoint: /other] [Clients: 9]\r\n"
                               "[Id: 2] [Mountpoint: /live] [Clients: 3]\r\n"
                               "End of source listing (2 listed)\r\n");
                test::readExactly(fd, 1); // until the page leaves
            }
            test::closeFd(fd);
        });
        TfrmRelay_Icecast page(services);
        page.findChild<QLineEdit*>("eHost")->setText("127.0.0.1");
        page.findChild<QLineEdit*>("ePort")->setText(QString::number(console.port()));
        page.findChild<QLineEdit*>("ePassword")->setText("con-pw");
        QString shown;
        if (!answers)
            test::answerMessageBox(QMessageBox::Ok, &shown);
        page.FillMounts();
        peer.join();
        auto* mounts = page.findChild<QComboBox*>("eAlias");
        if (answers) {
            ASSERT_EQ(mounts->count(), 2);
            EXPECT_EQ(mounts->itemText(1), "/live");
        } else {
            EXPECT_TRUE(shown.startsWith("Error retrieving list of mounts: [5"))
                << shown.toStdString();
            EXPECT_FALSE(shown.contains("con-pw"));
        }
    }
}

} // namespace
} // namespace kelvo
