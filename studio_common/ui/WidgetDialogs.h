#pragma once

#include "studio_common/Notifier.h"
#include "studio_common/Prompter.h"

class QWidget;

namespace kelvo {

class TDJForm;
class TFormSure;

// The programs' answer to the engines' prompts and notices: the shared
// dialogs, shown modally over the main window, or over the program's modal
// window when one is open.
class WidgetDialogs final : public Prompter, public Notifier
{
public:
    // The dialogs are created once with the main window and live as long;
    // djForm is null in programs without live breaks.
    WidgetDialogs(QWidget* mainWindow, TFormSure* formSure, TDJForm* djForm);

    bool confirm() override;
    std::optional<QString> liveBreakComment() override;
    void connectionError() override;
    void error(const QString& text) override;
    // A box the operator closes when it suits; nothing waits for it.
    void notice(const QString& text) override;
    // Beside the main window, never over it, shown without activating it:
    // keys and clicks go on reaching the studio. It closes after
    // kPassingNoticeMs or with OK.
    void passingNotice(const QString& text) override;

    static constexpr int kPassingNoticeMs = 15000;

private:
    // The window a box belongs to: a box under the main window while a modal
    // window (Tessaly's editor) was open was stacked beneath that window,
    // blocking it out of sight.
    QWidget* owner() const;

    QWidget* m_mainWindow;
    TFormSure* m_formSure;
    TDJForm* m_djForm;
};

} // namespace kelvo
