#pragma once

#include <QObject>
#include <QStringList>

class QWidget;

namespace kelvo::test {

// Records which controls of one window were painted, by object name (class
// name when the control has none): shows whether a window whose values did
// not change still redraws.
class PaintLog final : public QObject
{
public:
    explicit PaintLog(QWidget* window);
    ~PaintLog() override;

    // Lets the pending repaints happen, then returns what was painted since
    // the last call, sorted, and starts a new record.
    QStringList takePainted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
    QStringList m_painted;
};

} // namespace kelvo::test
