#pragma once

#include "studio_common/Notifier.h"
#include "studio_common/Prompter.h"

#include <QString>
#include <deque>
#include <optional>

namespace kelvo::test {

// Answers an engine's questions and takes its notices from one ordered
// script. A prompt or notice the script does not expect next fails the
// test, and so does an entry still left when the object dies.
class ScriptedDialogs final : public Prompter, public Notifier
{
public:
    ScriptedDialogs() = default;
    ~ScriptedDialogs() override;
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    ScriptedDialogs& expectConnectionError();
    ScriptedDialogs& expectError(const QString& text);
    ScriptedDialogs& expectNotice(const QString& text);
    ScriptedDialogs& answerConfirm(bool ok);
    ScriptedDialogs& answerLiveBreak(std::optional<QString> comment);

    // Fails the test for every entry not yet used, then forgets them.
    void verifyAllUsed();
    bool allUsed() const { return m_script.empty(); }

    bool confirm() override;
    std::optional<QString> liveBreakComment() override;
    void connectionError() override;
    void error(const QString& text) override;
    void notice(const QString& text) override;

private:
    enum class Kind
    {
        ConnectionError,
        Error,
        Notice,
        Confirm,
        LiveBreak
    };
    struct Entry
    {
        Kind kind;
        QString text;
        bool ok = false;
        std::optional<QString> comment;
    };

    static const char* describe(Kind kind);
    // The next entry when it is of the given kind; fails the test otherwise.
    std::optional<Entry> take(Kind kind, const QString& detail);

    std::deque<Entry> m_script;
};

} // namespace kelvo::test
