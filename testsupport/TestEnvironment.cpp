/*
 * Gives this test process its own temporary suite root and runtime folder, made on first use and
 * held in one function-local static, so that suiteRoot, runtimeFolder and isolateProcess all see
 * the same pair. isolateProcess exports them as environment variables and sets headless defaults
 * only where none was given. The rest writes fixture files and reads each thread's name and
 * context-switch count under /proc/self/task.
 */
#include "testsupport/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace kelvo::test {
namespace {

// Each folder is created when the struct is built, the X's in its pattern replaced by random
// characters; QTemporaryDir deletes it again when destroyed.
struct Folders
{
    QTemporaryDir root{QDir::tempPath() + QStringLiteral("/kelvo-root-XXXXXX")};
    QTemporaryDir runtime{QDir::tempPath() + QStringLiteral("/kelvo-run-XXXXXX")};
};

Folders& folders()
{
    // Built on the first call; the environment variables set from it reach only code that reads
    // them afterwards.
    static Folders f; // lives for the whole test process, removed at exit
    return f;
}

} // namespace

void isolateProcess()
{
    Folders& f = folders();
    qputenv("KELVO_ROOT", QFile::encodeName(f.root.path()));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(f.runtime.path()));
    // A value the caller already set is kept, so a child started with xcb stays on xcb.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("KELVO_AUDIO_SINK"))
        qputenv("KELVO_AUDIO_SINK", "fakesink sync=true");
}

void writeFile(const QString& path, const QByteArray& bytes, bool executable)
{
    QFile file(path);
    // A short write counts as a failure just as a failed open does.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        ADD_FAILURE() << "cannot write the fixture " << path.toStdString();
        return;
    }
    file.close();
    // Set after closing, to owner read, write and execute with no group or other bits.
    if (executable)
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QString suiteRoot()
{
    return folders().root.path();
}

QString runtimeFolder()
{
    return folders().runtime.path();
}

namespace {

// Each thread's folder under /proc/self/task with the name it shows.
QList<QPair<QString, QString>> tasksByName()
{
    QList<QPair<QString, QString>> tasks;
    const QDir folder(QStringLiteral("/proc/self/task"));
    // Each entry is the numeric id of one thread.
    for (const QString& task : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(folder.filePath(task) + QStringLiteral("/comm"));
        // A thread that ends between the listing and this open is left out; trimmed() drops the
        // trailing newline.
        if (comm.open(QIODevice::ReadOnly))
            tasks.append({folder.filePath(task), QString::fromUtf8(comm.readAll()).trimmed()});
    }
    return tasks;
}

} // namespace

QStringList threadNames()
{
    QStringList names;
    for (const auto& [path, name] : tasksByName())
        names << name;
    return names;
}

// Only the first thread with the name is read, even when several share it.
std::int64_t voluntarySwitches(const QString& threadName)
{
    for (const auto& [path, name] : tasksByName()) {
        if (name != threadName)
            continue;
        QFile status(path + QStringLiteral("/status"));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray& line : status.readAll().split('\n')) {
            // A line such as "voluntary_ctxt_switches:\t42" yields 42.
            if (line.startsWith("voluntary_ctxt_switches:"))
                return line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
        }
    }
    return -1;
}

} // namespace kelvo::test
