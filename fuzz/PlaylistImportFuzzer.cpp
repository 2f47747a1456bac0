// A fixed-record import as an operator may bring it: the structure file
// (".pst") and the records file come from one input, split by the mark.
// A structure that is read and accepted must give records that stay within
// the file, for the import and for the preview.
#include "fuzz/FuzzInput.h"
#include "fuzz/ScratchFolder.h"
#include "platform/core/Error.h"
#include "playlist_editor/engine/ImportStructure.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void readRecords(const QString& path, const kelvo::ImportStructure& structure)
{
    const kelvo::ImportFile file(path, structure);
    const int count = file.recordCount();
    if (count < 0 || qsizetype(count) * (qsizetype(structure.recordLength) + 1) > file.size() + 1)
        std::abort();
    // A record past the whole ones is asked for too: its texts stop at the end.
    for (int k = 0; k <= count; ++k) {
        file.record(k, true);
        file.record(k, false);
    }
    file.preview(0);
    file.preview(1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const kelvo::fuzz::ScratchFolder scratch;

    const QList<QByteArray> parts = kelvo::fuzz::splitParts(data, size, 2);
    scratch.put(QStringLiteral("import.pst"), parts.value(0));
    scratch.put(QStringLiteral("import.txt"), parts.value(1));
    try {
        const kelvo::ImportStructure structure =
            kelvo::readImportStructure(scratch.path(QStringLiteral("import.pst"))).parse();
        if (!structure.problem().isEmpty())
            std::abort();
        readRecords(scratch.path(QStringLiteral("import.txt")), structure);
    } catch (const kelvo::Error&) {
        // A structure that does not fit is refused with a message: the sound outcome.
    }
    return 0;
}
