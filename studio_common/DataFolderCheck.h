#pragma once

#include <QString>
#include <QStringList>

namespace kelvo {

// The five files without which no studio program runs, in the order they
// are tested.
QStringList requiredDataFiles();

struct DataFolderCheck
{
    QString dataFolder;
    QStringList missingFiles;    // in test order; empty when the check passed
    bool playLogPresent = false; // Analyzer.dbf is there
    bool passed() const { return missingFiles.isEmpty(); }
};

// The data folder named by the alias's parameter list: its first line
// without its first five characters ("PATH="), at most 255 characters.
// Throws kelvo::Error when the alias has no parameter line.
QString dataFolderFromAlias(const QStringList& aliasParameters);

// Tests every required file (all of them, always) and the play log, with
// the same name matching as opening a table. Opens and writes nothing.
DataFolderCheck CheckDataFolder(const QStringList& aliasParameters);

} // namespace kelvo
