/*
 * Tests for the configuration tree and for RunConfiguration, built on recording doubles.
 * RecordingPage and RecordingFrame append each BeginEdit, EndEdit, Init, Load, Save and Done call
 * to one shared Calls log. ScriptedTree replaces the dialog with a function that logs "dialog" and
 * returns that function's result, so a test can compare the whole call order with an expected
 * list. ConfigTreeTest runs a bare tree on an XML document. RunConfigurationTest starts a shell on
 * a deleted config file and checks what OK, cancel and a throwing dialog leave in memory and on
 * disk.
 */
#include "broadcaster/shell/core/RunConfiguration.h"
#include "broadcaster/shell/core/SendrixShell.h"
#include "broadcaster/shell/settings/TBaseConfigNode.h"
#include "broadcaster/shell/settings/TConfig.h"
#include "broadcaster/shell/settings/TConfigDoc_XML.h"
#include "platform/core/Error.h"
#include "testsupport/TestEnvironment.h"

#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

// Every call a page's frame receives, in order, across all pages.
struct Calls
{
    // Held by reference in frames, pages and trees, so it must outlive them all; each fixture
    // keeps it as a member for that reason.
    QStringList log;
};

// Frame that logs each lifecycle call and round-trips one string under a key equal to its page
// caption.
class RecordingFrame final : public IConfigFrame
{
public:
    RecordingFrame(QString page, Calls& calls) : m_page(std::move(page)), m_calls(calls) {}
    void Load(IConfigDoc& section) override
    {
        m_calls.log << m_page + ":Load";
        // "unset" is the fallback when the key is absent, which tells a loaded value apart from a
        // default.
        m_value = section.ReadString(m_page, QStringLiteral("unset"));
    }
    void Save(IConfigDoc& section) override
    {
        m_calls.log << m_page + ":Save";
        // The "+saved" suffix marks a value that went through Save: a stored "stored" comes back
        // as "stored+saved".
        section.WriteString(m_page, m_value + QStringLiteral("+saved"));
    }
    void Init() override { m_calls.log << m_page + ":Init"; }
    void Done() override { m_calls.log << m_page + ":Done"; }

private:
    QString m_page;
    // Not owned; the fixture's Calls must outlive the frame.
    Calls& m_calls;
    QString m_value;
};

// Page that logs BeginEdit and EndEdit before passing each on to TBaseConfigNode, and creates
// RecordingFrame instances.
class RecordingPage final : public TBaseConfigNode
{
public:
    RecordingPage(QString caption, Calls& calls) : TBaseConfigNode(caption), m_calls(calls) {}
    void BeginEdit() override
    {
        m_calls.log << GetCaption() + ":BeginEdit";
        TBaseConfigNode::BeginEdit();
    }
    void EndEdit() override
    {
        m_calls.log << GetCaption() + ":EndEdit";
        TBaseConfigNode::EndEdit();
    }

protected:
    std::unique_ptr<IConfigFrame> CreateFrame() override
    {
        // The caption doubles as the frame's key, so page "P" reads and writes key "P".
        return std::make_unique<RecordingFrame>(GetCaption(), m_calls);
    }

private:
    Calls& m_calls;
};

// A tree whose "dialog" is a scripted function of the tree.
class ScriptedTree final : public TConfig
{
public:
    // Must be set before Execute: calling an empty std::function throws std::bad_function_call.
    std::function<bool(const ConfigDocPtr&)> dialog;

protected:
    bool DoExecute(const ConfigDocPtr& document) override
    {
        // Logging here shows where the dialog falls between the pages' BeginEdit and EndEdit
        // calls.
        m_calls.log << QStringLiteral("dialog");
        return dialog(document);
    }

public:
    explicit ScriptedTree(Calls& calls) : m_calls(calls) {}

private:
    Calls& m_calls;
};

class ConfigTreeTest : public ::testing::Test
{
protected:
    // The returned pointer lets a test add child pages or reach the page's frame inside the
    // dialog.
    std::shared_ptr<RecordingPage> addPage(IConfigNodes& nodes, const QString& caption)
    {
        auto page = std::make_shared<RecordingPage>(caption, calls);
        nodes.Add(page);
        return page;
    }

    Calls calls;
    ConfigDocPtr document = std::make_shared<TConfigDoc_XML>(QString());
};

// The expected log shows BeginEdit for A, A1, B before the dialog and EndEdit in the same order
// after it.
TEST_F(ConfigTreeTest, ExecuteWalksPagesDepthFirstAroundTheDialog)
{
    ScriptedTree tree(calls);
    auto a = addPage(tree.GetNodes(), QStringLiteral("A"));
    addPage(a->GetChildren(), QStringLiteral("A1"));
    addPage(tree.GetNodes(), QStringLiteral("B"));
    tree.dialog = [](const ConfigDocPtr&) { return true; };

    EXPECT_TRUE(tree.Execute(document));
    EXPECT_EQ(calls.log, QStringList({"A:BeginEdit", "A1:BeginEdit", "B:BeginEdit", "dialog",
                                      "A:EndEdit", "A1:EndEdit", "B:EndEdit"}))
        << "pages never shown have no frame, so nothing is loaded or saved";
}

TEST_F(ConfigTreeTest, AShownPageKeepsOneFrameAndWritesItOnceAtTheEnd)
{
    ScriptedTree tree(calls);
    auto page = addPage(tree.GetNodes(), QStringLiteral("P"));
    // The value Load should find; after Save it must read back as "stored+saved".
    document->WriteString(QStringLiteral("P"), QStringLiteral("stored"));
    tree.dialog = [&](const ConfigDocPtr& doc) {
        // Giving the page its section and then asking for the frame creates it, which is why Init
        // and Load follow "dialog" in the log.
        page->SetConfig(doc);
        IConfigFrame* first = &page->GetFrame();
        // A second GetFrame must return the same frame, not build another.
        EXPECT_EQ(&page->GetFrame(), first);
        return true;
    };

    tree.Execute(document);
    EXPECT_EQ(calls.log, QStringList({"P:BeginEdit", "dialog", "P:Init", "P:Load", "P:EndEdit",
                                      "P:Save", "P:Done"}));
    EXPECT_EQ(document->ReadString(QStringLiteral("P"), {}), "stored+saved");
    EXPECT_FALSE(page->HasFrame());
}

TEST_F(ConfigTreeTest, APageWithoutSectionIsNeitherLoadedNorSaved)
{
    ScriptedTree tree(calls);
    auto page = addPage(tree.GetNodes(), QStringLiteral("P"));
    tree.dialog = [&](const ConfigDocPtr& doc) {
        page->SetConfig(doc);
        page->GetFrame();
        // With the section cleared, EndEdit still brings Done but the expected log has no Save.
        page->SetConfig(nullptr); // as after a cancelled dialog
        return false;
    };

    EXPECT_FALSE(tree.Execute(document));
    EXPECT_EQ(calls.log,
              QStringList({"P:BeginEdit", "dialog", "P:Init", "P:Load", "P:EndEdit", "P:Done"}));
    // Passes when section "P" is absent or its value lacks the "+saved" suffix.
    EXPECT_FALSE(document->HasSection(QStringLiteral("P")) &&
                 document->ReadString(QStringLiteral("P"), {}).endsWith("+saved"));
}

class RunConfigurationTest : public ::testing::Test
{
protected:
    RunConfigurationTest()
    {
        // Removing the file first lets every test start the shell without saved settings.
        QFile::remove(files.config);
        shell.StartUp();
    }
    ~RunConfigurationTest() override { shell.ShutDown(); }

    QString fileText() const
    {
        QFile file(files.config);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // Reads the Qor section from the shell's document as it stands after RunConfiguration.
    ConfigDocPtr qor() { return shell.configDocument()->GetSection(QStringLiteral("Qor")); }
    // The edits a user makes on the pages.
    static void edit(const ConfigDocPtr& doc)
    {
        const ConfigDocPtr qor = doc->GetSection(QStringLiteral("Qor"));
        qor->WriteBool(QStringLiteral("AutoStart"), true);
        qor->WriteBool(QStringLiteral("AutoRestart"), true);
        qor->GetSection(QStringLiteral("Member"))
            ->WriteString(QStringLiteral("Password"), QStringLiteral("s3cret"));
        qor->GetSection(QStringLiteral("Station"))
            ->WriteString(QStringLiteral("Name"), QStringLiteral("Edited FM"));
    }

    ManualClock clock;
    ManualMainLoop loop;
    SendrixFiles files = SendrixFiles::inFolder(test::suiteRoot());
    SendrixShell shell{clock, loop, files, {}};
    Calls calls;
    // Members are built in declaration order, so clock, loop and files exist before the shell that
    // takes them, and calls exists before the tree.
    ScriptedTree tree{calls};
};

TEST_F(RunConfigurationTest, OkSavesTheEditedDocumentPrivatelyAndReloads)
{
    bool editModeSeen = false;
    tree.dialog = [&](const ConfigDocPtr& doc) {
        editModeSeen = doc->GetEditMode();
        edit(doc);
        return true;
    };

    EXPECT_TRUE(RunConfiguration(shell, tree));
    EXPECT_TRUE(editModeSeen);
    EXPECT_FALSE(shell.configDocument()->GetEditMode());
    EXPECT_TRUE(fileText().contains("<Name>Edited FM</Name>"));
    // The true written by edit appears in the file as -1.
    EXPECT_TRUE(fileText().contains("<AutoRestart>-1</AutoRestart>"));
    EXPECT_EQ(QFileInfo(files.config).permissions(),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser)
        << "the file holds the member's password";
    EXPECT_TRUE(shell.core().AutoStart()) << "the core reloads the edited section";
}

TEST_F(RunConfigurationTest, CancelLeavesTheSettingsExactlyAsBefore)
{
    // Seeds a non-default station name, so the snapshot taken in the dialog holds more than
    // defaults.
    qor()
        ->GetSection(QStringLiteral("Station"))
        ->WriteString(QStringLiteral("Name"), QStringLiteral("Old FM"));
    QString before;
    tree.dialog = [&](const ConfigDocPtr& doc) {
        before = doc->GetSection(QStringLiteral("Qor"))->GetSectionText();
        edit(doc);
        return false;
    };

    EXPECT_FALSE(RunConfiguration(shell, tree));
    EXPECT_EQ(qor()->GetSectionText(), before);
    EXPECT_FALSE(qor()->GetSectionText().contains("AutoRestart"));
    EXPECT_FALSE(shell.configDocument()->GetEditMode());
    EXPECT_FALSE(fileText().contains("Edited FM"));
    EXPECT_FALSE(fileText().contains("s3cret"));
    // A save after the cancel must not bring back any of the cancelled edits.
    shell.SaveSettings();
    EXPECT_FALSE(fileText().contains("s3cret")) << "a later save keeps nothing of the cancel";
}

TEST_F(RunConfigurationTest, AFailingDialogPutsTheSettingsBackAndLeavesEditMode)
{
    QString before;
    tree.dialog = [&](const ConfigDocPtr& doc) -> bool {
        before = doc->GetSection(QStringLiteral("Qor"))->GetSectionText();
        edit(doc);
        // Throwing after the edits checks that RunConfiguration rolls them back and leaves edit
        // mode even when the dialog fails, and lets the Error through.
        throw Error(QStringLiteral("Plugin: broken page"));
    };

    EXPECT_THROW(RunConfiguration(shell, tree), Error);
    EXPECT_EQ(qor()->GetSectionText(), before);
    EXPECT_FALSE(shell.configDocument()->GetEditMode());
}

} // namespace
} // namespace kelvo
