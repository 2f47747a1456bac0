#pragma once

#include "platform/dbase/RowPredicate.h"
#include "platform/dbase/search/SearchColumnFields.h"
#include "platform/dbase/search/SearchColumnFile.h"
#include "platform/dbase/search/SearchFileBuild.h"
#include "platform/dbase/search/SearchSegmentBuilder.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <sys/types.h>
#include <vector>

namespace kelvo::dbase {

class ScratchFile;
class Table;

// Answers filter passes of a table from its search column file
// (SearchColumnFile.h) instead of its rows, keeping the file current:
// - rows other programs appended since the file's stamp are read from the
//   table and added to the file as a new segment;
// - rows written in place since then are named by the file's change ring
//   (every program notes its writes there before it makes them); they are
//   read from the table and added as a list segment;
// - a file that is missing, names another table file or layout, fails a
//   checksum, or cannot be brought up to date (the ring overran) is built
//   anew from the rows on a thread of its own (the window's thread never
//   waits for it), with the table's writers noting their changes into it
//   meanwhile; the owner takes the new file at its next pass.
// A pass that cannot use the file (it is being built, the folder cannot be
// written, a network file system) goes over the rows as before, so an
// answer is always exact; a window asks passWaits() first and waits for the
// build instead of a long pass over a large table.
class SearchColumns
{
public:
    SearchColumns(Table& table, const SearchColumnFields& fields);
    ~SearchColumns();
    SearchColumns(const SearchColumns&) = delete;
    SearchColumns& operator=(const SearchColumns&) = delete;

    static QString pathFor(const QString& tablePath);

    const SearchColumnFields& fields() const { return m_fields; }
    const QString& path() const { return m_path; }

    // Whether every comparison of predicate tests a copied field in a way
    // the copy answers.
    bool covers(const RowPredicate& predicate) const;

    // The filter pass of Table::markVisible() answered from the file;
    // nullopt when the file cannot be used now (the caller passes over the rows).
    std::optional<std::uint32_t> markVisible(const RowPredicate& predicate,
                                             std::vector<std::uint64_t>& visible);

    // Called by every write of a row in place, under the table's append lock
    // and before the row is written: notes recno in the change ring of the
    // table's search column file when a copied field or the deleted flag
    // changes. A file that cannot take the note is removed, so that it is
    // never trusted; throws kelvo::Error when even that fails.
    static void noteRowWrite(const Table& table, std::uint32_t recno, const QByteArray& oldRow,
                             const QByteArray& newRow);

    // Starts a build on a thread of its own when the file is missing, does
    // not describe the table or lags far behind it.
    void startBuildIfNeeded();
    // Whether a pass with predicate would now go over the rows because the
    // file is being built (or another program builds it); starts the build
    // when it is needed.
    bool passWaits(const RowPredicate& predicate);
    // Takes the outcome of a build that ended; true when one ended. Passes
    // call it too.
    bool pollBuild();
    // The share of the rows the running build read, 0..1; nullopt when none runs.
    std::optional<double> buildProgress() const;
    // Waits for a running build and takes its outcome.
    void waitForBuild();
    // Builds the file now on the calling thread (pack and reindex, which
    // have the table to themselves); a running build is stopped first.
    bool buildNow();
    // Whether the file describes this table and can be brought up to date
    // from its change ring (or a build of it is under way), so that a
    // reindex, which changes no row, leaves it as it is.
    bool describesRows();

    // How often this process built the file whole from the rows, added
    // segments to it, and wrote its many small segments anew as few.
    std::uint32_t builds() const { return m_builds; }
    std::uint32_t extensions() const { return m_extensions; }
    std::uint32_t compactions() const { return m_compactions; }
    // How often this process took a file that came with a copy of the table
    // once it was checked against the rows.
    std::uint32_t checks() const { return m_checks; }

    // A pass adds at most this many rows to the file itself (some tens of
    // milliseconds); more are left to a build on a thread of its own.
    static constexpr std::uint32_t kMostRowsAddedByPass = 32768;

private:
    enum class State
    {
        Ready,
        NeedsBuild,
        // A file of the same layout made for another table file (a copy).
        NeedsCheck,
        Unavailable,
    };
    using Bits = std::vector<std::uint64_t>;

    State prepare(std::vector<std::uint32_t>& changed);
    State loadFile(std::vector<std::uint32_t>& changed);
    // Opens the file anew: Ready when it describes this table and writers note into it.
    State openFile();
    bool readSegmentHeaders(const QByteArray& page, const searchfile::Stamp& stamp);
    // The segments read agree with the stamp and their ranges follow one another.
    bool segmentsMatch(const searchfile::Stamp& stamp) const;
    void closeFile();
    // Takes what the table is now, closing a file made for another.
    void refreshIdentity();
    SearchBuildJob buildJob() const;
    // checkFirst: the file came with a copy of the table (NeedsCheck).
    void startBuild(bool checkFirst = false);
    void takeOutcome(SearchBuildOutcome outcome);
    void persist(std::uint32_t covered);
    // The segments for the rows changed since the stamp and those added up to readable;
    // head: the ring entry they go as far as.
    bool segmentsSince(int fd, const searchfile::Stamp& stamp, std::uint32_t readable,
                       std::vector<QByteArray>& segments, std::uint32_t& head);
    void appendSegments(int fd, int slot, searchfile::Stamp next,
                        const std::vector<QByteArray>& segments);
    // Rows read back from the small segments: ranged in row order, listed rows
    // that replace none of those by row number (the latest of each).
    struct SmallSegmentRows
    {
        std::vector<SearchSegmentBuilder::Values> ranged;
        std::vector<SearchSegmentBuilder::Values> listed;
        std::map<std::uint32_t, std::size_t> latest;
    };
    bool compact();
    bool readBackSmallSegments(std::size_t kept, SmallSegmentRows& rows);
    bool copyLargeSegments(int from, int out, std::size_t kept, qint64& end,
                           std::vector<std::uint64_t>& starts) const;
    bool writeSmallSegments(int out, const SmallSegmentRows& rows, qint64& end,
                            std::vector<std::uint64_t>& starts) const;
    bool replaceWithCompacted(int fd, std::uint64_t inode, ScratchFile& scratch,
                              const searchfile::Stamp& stamp, qint64 end,
                              const std::vector<std::uint64_t>& starts);
    std::size_t leadingLargeSegments() const;
    bool decode(const searchfile::SegmentInfo& segment,
                std::vector<SearchSegmentBuilder::Values>& rows);
    bool decodeRowHeads(const searchfile::SegmentInfo& segment, SearchSegmentBuilder::Values* rows);
    bool decodeHashes(const searchfile::SegmentInfo& segment, std::uint32_t column,
                      SearchSegmentBuilder::Values* rows);
    bool decodeDictionaryColumn(const searchfile::SegmentInfo& segment, std::uint32_t column,
                                const searchfile::PartInfo* dictionary,
                                SearchSegmentBuilder::Values* rows);
    bool decodeBucketColumn(const searchfile::SegmentInfo& segment, std::uint32_t column,
                            SearchSegmentBuilder::Values* rows);
    bool trusted(int fd) const;

    // Reading the file (SearchColumnsPass.cpp): bytes within the stamp's end;
    // a part whole and checked; a part a piece at a time, handed to
    // visit(bytes, size, offset in the part), checked at its end.
    bool readFile(std::uint64_t offset, std::uint64_t length, char* into) const;
    void ask(std::uint64_t offset, std::uint64_t length) const;
    bool fetch(const searchfile::PartInfo* part, QByteArray& out);
    template <class Visit>
    bool stream(std::uint64_t offset, std::uint64_t length, std::uint64_t sum, Visit&& visit);
    Bits& scratch(std::size_t level);

    // What a comparison on a dictionary column of a segment needs: which
    // values match (all within from..to, the run of the sorted values the
    // constant begins), and whether their rows are read through Postings
    // (few match) or through every row's code.
    struct DictionaryPlan
    {
        std::vector<std::uint8_t> match;
        std::uint32_t from = 0;
        std::uint32_t to = 0;
        bool any = false;
        bool throughPostings = false;
        // Where the rows of values from..to start in Postings.
        std::vector<std::uint32_t> starts;
        QByteArray sums;
    };
    void prefetch(const RowPredicate::Node* root, const searchfile::SegmentInfo& segment) const;
    // The groups of first letters a comparison on a grouped column reads.
    std::vector<unsigned char> candidateBuckets(const RowPredicate& predicate,
                                                const RowPredicate::Node& node) const;
    bool plan(const RowPredicate& predicate, const RowPredicate::Node* node,
              const searchfile::SegmentInfo& segment);
    const DictionaryPlan* planDictionary(const RowPredicate& predicate,
                                         const RowPredicate::Node& node,
                                         const searchfile::SegmentInfo& segment,
                                         const searchfile::PartInfo& dictionary);
    // The dictionary read into m_dictionary, where each value begins in m_offsets.
    bool readDictionary(const searchfile::PartInfo& dictionary, int length, std::uint32_t& count);
    void findDictionaryRun(const RowPredicate& predicate, const RowPredicate::Node& node,
                           std::uint32_t count, DictionaryPlan& plan) const;
    void matchDictionaryRun(const RowPredicate& predicate, const RowPredicate::Node& node,
                            int length, DictionaryPlan& plan) const;
    // Where the rows of the run's values lie in Postings, and whether they are read through it.
    bool planPostings(const searchfile::SegmentInfo& segment, const searchfile::PartInfo& postings,
                      std::uint32_t column, std::uint32_t count, DictionaryPlan& plan);
    bool evaluateSegments(const RowPredicate& predicate, std::uint32_t limit, Bits& visible);
    bool evaluateNode(const RowPredicate& predicate, const RowPredicate::Node* node,
                      const searchfile::SegmentInfo& segment, Bits& out, std::size_t level);
    bool evaluateLeaf(const RowPredicate& predicate, const RowPredicate::Node& node,
                      const searchfile::SegmentInfo& segment, Bits& out);
    bool evaluateDictionary(const RowPredicate& predicate, const RowPredicate::Node& node,
                            const searchfile::SegmentInfo& segment,
                            const searchfile::PartInfo& dictionary, Bits& out);
    bool markThroughPostings(const searchfile::SegmentInfo& segment, const DictionaryPlan& plan,
                             std::uint32_t column, Bits& out);
    bool markPostingRun(const searchfile::SegmentInfo& segment,
                        const searchfile::PartInfo& postings, const DictionaryPlan& plan,
                        std::uint64_t from, std::uint64_t to, Bits& out);
    bool markThroughCodes(const searchfile::SegmentInfo& segment, const DictionaryPlan& plan,
                          std::uint32_t column, Bits& out);
    bool evaluateBuckets(const RowPredicate& predicate, const RowPredicate::Node& node,
                         const searchfile::SegmentInfo& segment,
                         const searchfile::PartInfo& directory, Bits& out);
    // One group of a grouped column; entry: its directory entry.
    bool evaluateBucket(const RowPredicate& predicate, const RowPredicate::Node& node,
                        const searchfile::SegmentInfo& segment, const searchfile::PartInfo& data,
                        const char* entry, int length, Bits& out);
    bool clearDeleted(const searchfile::SegmentInfo& segment, Bits& bits);
    void passRows(const RowPredicate& predicate, const std::vector<std::uint32_t>& recnos,
                  Bits& visible) const;
    // Rows a hash cannot settle, rows written since the stamp (sorted, those past
    // limit dropped) and rows the file does not hold yet, from the rows themselves.
    void passRowsTheFileCannotTell(const RowPredicate& predicate,
                                   std::vector<std::uint32_t>& changed, std::uint32_t limit,
                                   std::uint32_t readable, Bits& visible);

    Table& m_table;
    SearchColumnFields m_fields;
    QString m_path;
    // What the file must say about the table; empty columns: nothing to keep.
    searchfile::Identity m_identity;
    std::vector<int> m_columnOfField;
    bool m_usable = true;

    int m_fd = -1;
    ino_t m_fileInode = 0;
    // A file found damaged is not read again; the next pass builds it anew.
    ino_t m_damagedInode = 0;
    searchfile::Stamp m_stamp;
    std::vector<searchfile::SegmentInfo> m_segments;
    std::uint64_t m_parsedEnd = 0;
    std::map<std::pair<std::uint64_t, const RowPredicate::Node*>, DictionaryPlan> m_plans;
    bool m_inexact = false;
    // Buffers a pass reads into, kept: memory touched for the first time
    // costs a fault per page.
    QByteArray m_piece;
    QByteArray m_dictionary;
    QByteArray m_starts;
    QByteArray m_directory;
    QByteArray m_carry;
    QByteArray m_deleted;
    std::vector<std::uint32_t> m_offsets;
    std::deque<Bits> m_scratch; // grows at its end only: references stay valid

    std::unique_ptr<BackgroundSearchBuild> m_build;
    // The last build failed: a window no longer waits for one.
    bool m_buildFailed = false;

    std::uint32_t m_builds = 0;
    std::uint32_t m_extensions = 0;
    std::uint32_t m_compactions = 0;
    std::uint32_t m_checks = 0;
};

} // namespace kelvo::dbase
