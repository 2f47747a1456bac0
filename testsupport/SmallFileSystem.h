#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>

namespace kelvo::test {

// A real file system of a few MiB for one test (a tmpfs under the test's
// suite root), filled to the last byte on demand, so writes meet a full disk
// as they would on a station's machine: short writes and ENOSPC. Mounting
// needs root; where it cannot mount, mounted() is false and reason() says
// why, for GTEST_SKIP.
class SmallFileSystem
{
public:
    explicit SmallFileSystem(const QString& name, int mebibytes = 2);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool mounted() const { return m_mounted; }
    const QString& reason() const { return m_reason; }
    const QString& folder() const { return m_folder; }
    QString path(const QString& name) const { return m_folder + QLatin1Char('/') + name; }

    // Calls addRow(0), addRow(1)... until the next row appended to the
    // table (rowLength bytes and the end mark, over the old end mark) would
    // start in the file's last page and run on into one the file lacks: on
    // a full disk, a short write. Fails the test when none ever does.
    static void addRowsUntilTheNextBreaksOff(const QString& table, qint64 rowLength,
                                             const std::function<void(int)>& addRow);

    // Every file on it (the filler aside) with its bytes, and what changed
    // between two such snapshots ("LyoDat.dbf: 4096 -> 4177 bytes"; empty
    // when nothing did).
    using Files = std::map<QString, QByteArray>;
    Files snapshot() const;
    static QString changes(const Files& before, const Files& after);

    // Runs write, which must fail with the system's word for a full disk.
    static void expectNoSpace(const std::function<void()>& write);

    // Takes every free byte but about leave with a filler file; free() gives them back.
    void fill(qint64 leave = 0);
    void free();

private:
    QString m_folder;
    QString m_filler;
    bool m_mounted = false;
    QString m_reason;
};

// The values of one field of every row python3-dbfread lists in a table
// (the reader the suite checks its files against); a failure fails the test.
QStringList dbfreadColumn(const QString& table, const QString& field);
// How many rows python3-dbfread lists in a table, blank ones among them.
int dbfreadRowCount(const QString& table);

} // namespace kelvo::test
