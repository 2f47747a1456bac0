#pragma once

#include "platform/core/Clock.h"
#include "platform/dbase/FieldDef.h"
#include "platform/dbase/index/ProductionIndex.h"
#include "studio_common/AudioItem.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace kelvo::demo {

// Writes a new table at path holding rows (texts in field order), with its
// production index when tags are given.
void writeTable(const QString& path, const dbase::FieldDefs& fields,
                const std::vector<QStringList>& rows, const Clock& clock,
                const dbase::IndexTags& tags = {});

// The library and playlist layout filled with items, in the given order.
void writeItemTable(const QString& path, const std::vector<AudioItem>& items, const Clock& clock,
                    const dbase::IndexTags& tags = {});

// A playlist ending with its two trailer rows, as the editor saves it.
void writeSavedPlaylist(const QString& path, const std::vector<AudioItem>& items,
                        const QString& name, const QString& fullTime, const Clock& clock);

// A library of rowCount generated items written in one go (for benchmarks):
// types cycle through a few names, titles start with every letter.
void writeLargeLibrary(const QString& path, std::uint32_t rowCount, const Clock& clock);

} // namespace kelvo::demo
