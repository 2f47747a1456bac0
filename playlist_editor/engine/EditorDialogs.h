#pragma once

#include <QString>

namespace kelvo {

// The playlist editor's own questions to the operator, asked while a job
// runs: the library search form and the question about an imported record
// the library does not hold. The program answers them with its dialogs;
// tests from a script.
class EditorDialogs
{
public:
    enum class ImportAnswer
    {
        Alternative,
        LeaveMarked,
        Delete,
        CancelCheck
    };

    virtual ~EditorDialogs() = default;
    // Shows the search form modally; true when it closed with OK, the library's
    // current row then being the chosen item.
    virtual bool pickLibraryItem() = 0;
    // "Kelvo did not find the imported record ..." for ARTIST - TITLE.
    virtual ImportAnswer unresolvedImportRow(const QString& artistTitle) = 0;
};

} // namespace kelvo
