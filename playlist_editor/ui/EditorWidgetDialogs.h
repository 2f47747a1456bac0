#pragma once

#include "playlist_editor/engine/EditorDialogs.h"

namespace kelvo {

class TSearchEngineForm;

namespace runorder {

class TImportQuesForm;

// The editor's questions answered by its dialogs, shown modally.
class EditorWidgetDialogs final : public EditorDialogs
{
public:
    EditorWidgetDialogs(TSearchEngineForm& searchForm, TImportQuesForm& importQuestion)
        : m_searchForm(searchForm), m_importQuestion(importQuestion)
    {
    }

    bool pickLibraryItem() override;
    ImportAnswer unresolvedImportRow(const QString& artistTitle) override;

private:
    TSearchEngineForm& m_searchForm;
    TImportQuesForm& m_importQuestion;
};

} // namespace runorder

} // namespace kelvo
