/*
 * Keeps an ordered queue of expected prompts and notices that the builder calls append to, and
 * answers each Prompter or Notifier call by taking the front entry. A call made on an empty
 * script, or whose kind differs from the front entry, records a gtest failure and gets a default
 * answer; entries left over are reported by verifyAllUsed, which the destructor also runs.
 */
#include "testsupport/ScriptedDialogs.h"

#include <gtest/gtest.h>

namespace kelvo::test {

ScriptedDialogs::~ScriptedDialogs()
{
    // Runs on destruction, so a test that never checks still fails for unused entries.
    verifyAllUsed();
}

ScriptedDialogs& ScriptedDialogs::expectConnectionError()
{
    m_script.push_back({Kind::ConnectionError, {}, false, std::nullopt});
    return *this;
}

ScriptedDialogs& ScriptedDialogs::expectError(const QString& text)
{
    m_script.push_back({Kind::Error, text, false, std::nullopt});
    return *this;
}

ScriptedDialogs& ScriptedDialogs::expectNotice(const QString& text)
{
    m_script.push_back({Kind::Notice, text, false, std::nullopt});
    return *this;
}

ScriptedDialogs& ScriptedDialogs::answerConfirm(bool ok)
{
    m_script.push_back({Kind::Confirm, {}, ok, std::nullopt});
    return *this;
}

ScriptedDialogs& ScriptedDialogs::answerLiveBreak(std::optional<QString> comment)
{
    m_script.push_back({Kind::LiveBreak, {}, false, std::move(comment)});
    return *this;
}

void ScriptedDialogs::verifyAllUsed()
{
    for (const Entry& entry : m_script)
        ADD_FAILURE() << "scripted " << describe(entry.kind) << " " << entry.text.toStdString()
                      << " was never asked for";
    // Cleared so a later call, such as the destructor's, reports each entry only once.
    m_script.clear();
}

const char* ScriptedDialogs::describe(Kind kind)
{
    switch (kind) {
    case Kind::ConnectionError:
        return "connection-error notice";
    case Kind::Error:
        return "error notice";
    case Kind::Notice:
        return "notice";
    case Kind::Confirm:
        return "confirmation";
    case Kind::LiveBreak:
        return "live-break comment";
    }
    return "?";
}

std::optional<ScriptedDialogs::Entry> ScriptedDialogs::take(Kind kind, const QString& detail)
{
    if (m_script.empty()) {
        ADD_FAILURE() << "unexpected " << describe(kind) << " " << detail.toStdString();
        return std::nullopt;
    }
    Entry entry = m_script.front();
    // The entry goes either way, so one fault is reported once.
    m_script.pop_front();
    if (entry.kind != kind) {
        ADD_FAILURE() << "unexpected " << describe(kind) << " " << detail.toStdString()
                      << " while the script expects a " << describe(entry.kind);
        return std::nullopt;
    }
    return entry;
}

bool ScriptedDialogs::confirm()
{
    const auto entry = take(Kind::Confirm, {});
    // A missing or mismatched entry answers false, as if the user declined.
    return entry && entry->ok;
}

std::optional<QString> ScriptedDialogs::liveBreakComment()
{
    const auto entry = take(Kind::LiveBreak, {});
    // A missing or mismatched entry answers nullopt, the same as a scripted break with no comment.
    return entry ? entry->comment : std::nullopt;
}

void ScriptedDialogs::connectionError()
{
    take(Kind::ConnectionError, {});
}

void ScriptedDialogs::error(const QString& text)
{
    // The text is quoted so an empty or blank text still shows in the failure message.
    const auto entry = take(Kind::Error, QLatin1Char('"') + text + QLatin1Char('"'));
    if (entry) {
        // The kind matched; the text must match exactly as well.
        EXPECT_EQ(entry->text, text);
    }
}

void ScriptedDialogs::notice(const QString& text)
{
    const auto entry = take(Kind::Notice, QLatin1Char('"') + text + QLatin1Char('"'));
    if (entry) {
        EXPECT_EQ(entry->text, text);
    }
}

} // namespace kelvo::test
