#pragma once

#include <QWidget>

namespace kelvo {

class DemoButton;

// The OK and Cancel buttons at the foot of a settings window, right-aligned.
class OkCancelBar final : public QWidget
{
    Q_OBJECT
public:
    explicit OkCancelBar(QWidget* parent = nullptr);

    DemoButton* okButton() const { return m_ok; }
    DemoButton* cancelButton() const { return m_cancel; }

signals:
    void accepted();
    void rejected();

private:
    DemoButton* m_ok;
    DemoButton* m_cancel;
};

} // namespace kelvo
