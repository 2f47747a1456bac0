/*
 * Answers the editor engine's questions through the two forms it was given. The library pick runs
 * the search form with exec and reports whether it was accepted; the import question goes straight
 * to the import form's ask.
 */
#include "playlist_editor/ui/EditorWidgetDialogs.h"

#include "library_search/ui/TSearchEngineForm.h"
#include "playlist_editor/ui/TImportQuesForm.h"

namespace kelvo::runorder {

bool EditorWidgetDialogs::pickLibraryItem()
{
    return m_searchForm.exec() == QDialog::Accepted;
}

EditorDialogs::ImportAnswer EditorWidgetDialogs::unresolvedImportRow(const QString& artistTitle)
{
    return m_importQuestion.ask(artistTitle);
}

} // namespace kelvo::runorder
