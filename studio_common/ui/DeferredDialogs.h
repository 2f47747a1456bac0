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
    // The program ends with nobody at it (a signal, the session's end): from
    // now on a question is answered as Cancel answers it and a notice goes
    // to standard error, so the close never waits.
    void endUnattended() { m_unattended = true; }

    bool confirm() override;
    std::optional<QString> liveBreakComment() override;
    void connectionError() override;
    void error(const QString& text) override;
    void notice(const QString& text) override;
    void passingNotice(const QString& text) override;

private:
    WidgetDialogs* m_dialogs = nullptr;
    bool m_unattended = false;
};

} // namespace kelvo
