#pragma once

#include "studio_common/Notifier.h"
#include "studio_common/Prompter.h"

namespace kelvo {

class WidgetDialogs;

// The engines and the start-up need their dialogs before the main window
// that owns the real ones exists: this stands in for them and forwards once
// they are attached. Until then a question is answered "no" and a notice
// comes in a box of its own, so nothing is lost and nothing dereferences
// a window that is not there yet.
class DeferredDialogs final : public Prompter, public Notifier
{
public:
    void attach(WidgetDialogs* dialogs) { m_dialogs = dialogs; }

    bool confirm() override;
    std::optional<QString> liveBreakComment() override;
    void connectionError() override;
    void error(const QString& text) override;
    void notice(const QString& text) override;
    void passingNotice(const QString& text) override;

private:
    WidgetDialogs* m_dialogs = nullptr;
};

} // namespace kelvo
