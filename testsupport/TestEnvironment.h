#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace kelvo::test {

// The suite root and runtime folder this test process was given.
QString suiteRoot();
QString runtimeFolder();

// Writes a fixture file whole (executable for fake helper programs); a
// failure fails the test.
void writeFile(const QString& path, const QByteArray& bytes, bool executable = false);

// The names of this process's threads right now, as top -H shows them.
QStringList threadNames();
// How often the thread of that name has gone to sleep of its own accord so
// far (voluntary context switches), or -1 when no thread has the name.
std::int64_t voluntarySwitches(const QString& threadName);

// Prepares a fresh KELVO_ROOT and XDG_RUNTIME_DIR for this process and
// removes them at exit, so tests never share files, locks or settings.
void isolateProcess();

} // namespace kelvo::test
