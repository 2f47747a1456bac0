#pragma once

#include "platform/dbase/mdx/MdxTag.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace kelvo {

struct MdxHeader
{
    int version = 0;
    QDate created;
    QDate updated;
    QString dataFileName;
    int pagesPerBlock = 0;
    int blockSize = 0;
    bool production = false;
    quint32 pageCount = 0;
    quint32 firstFreePage = 0;
    quint32 blocksAvailable = 0;
    // Present in files the suite wrote.
    std::optional<MdxStamp> stamp;
};

struct MdxKey
{
    QByteArray key;
    quint32 recordNumber = 0;

    bool operator==(const MdxKey&) const = default;
};

// Reads a dBASE IV production index: its header, its tags and the keys of a tag in index
// order. A damaged file gives a kelvo::Error naming it, never a read outside the file.
class MdxReader
{
public:
    // Reads length bytes of the file from offset; fewer at its end. What it
    // returns stays valid until the next read.
    using BlockSource = std::function<QByteArrayView(qint64 offset, qint64 length)>;

    // fileName only names the file in messages.
    explicit MdxReader(QByteArray fileBytes, QString fileName = {});
    // Reads the file through source as the header and the walks need it, so a
    // large index is never held whole; source must outlive the reader.
    MdxReader(BlockSource source, QString fileName);
    static MdxReader open(const QString& path);

    const MdxHeader& header() const { return m_header; }
    const std::vector<MdxTagInfo>& tags() const { return m_tags; }
    // The tag's position in tags(), by name ignoring case; -1 when there is none.
    int tagIndex(const QString& name) const;

    // Walks the tag's tree from left to right and hands over every key of its leaves.
    void
    forEachKey(int tag,
               const std::function<void(QByteArrayView key, quint32 recordNumber)>& visit) const;
    std::vector<MdxKey> keys(int tag) const;
    // The record number of the tag's first key, read down the leftmost
    // branch only; nullopt for an empty tag.
    std::optional<quint32> firstRecordNumber(int tag) const;

private:
    [[noreturn]] void damaged(const QString& what) const;
    const char* blockAt(quint32 page) const;
    // A node of a tag's tree, its key count checked.
    struct Node
    {
        const char* bytes;
        quint32 keyCount;
        bool interior;
    };
    Node nodeAt(const MdxTagInfo& tag, quint32 page) const;
    void readHeader();
    void readTags();

    BlockSource m_source;
    // The file's header pages, kept: the source may reuse what it returned.
    QByteArray m_headerPages;
    QString m_fileName;
    MdxHeader m_header;
    std::vector<MdxTagInfo> m_tags;
};

} // namespace kelvo
