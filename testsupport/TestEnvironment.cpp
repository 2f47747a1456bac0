#include "testsupport/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace kelvo::test {
namespace {

struct Folders
{
    QTemporaryDir root{QDir::tempPath() + QStringLiteral("/kelvo-root-XXXXXX")};
    QTemporaryDir runtime{QDir::tempPath() + QStringLiteral("/kelvo-run-XXXXXX")};
};

Folders& folders()
{
    static Folders f; // lives for the whole test process, removed at exit
    return f;
}

} // namespace

void isolateProcess()
{
    Folders& f = folders();
    qputenv("KELVO_ROOT", QFile::encodeName(f.root.path()));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(f.runtime.path()));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("KELVO_AUDIO_SINK"))
        qputenv("KELVO_AUDIO_SINK", "fakesink sync=true");
}

void writeFile(const QString& path, const QByteArray& bytes, bool executable)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        ADD_FAILURE() << "cannot write the fixture " << path.toStdString();
        return;
    }
    file.close();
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

QStringList threadNames()
{
    QStringList names;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task) + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly))
            names << QString::fromUtf8(comm.readAll()).trimmed();
    }
    return names;
}

} // namespace kelvo::test
