#pragma once

#include "broadcaster/model/IConfigDoc.h"

#include <QStringList>
#include <vector>

namespace kelvo {

// The sections of a document as they were when taken, so that an edit the
// user cancels can be undone in memory.
class ConfigSnapshot
{
public:
    // Takes the named sections of the document now.
    ConfigSnapshot(IConfigDoc& document, const QStringList& sections);
    void Restore();

private:
    struct Taken
    {
        QString name;
        QString text;
    };
    IConfigDoc& m_document;
    std::vector<Taken> m_taken;
};

} // namespace kelvo
