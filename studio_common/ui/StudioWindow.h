#pragma once

#include "studio_common/StudioStartup.h"

#include <QWidget>
#include <functional>
#include <vector>

class QKeyEvent;
class QTimer;

namespace kelvo {

class Notifier;
class PositionsFile;
class TSavedForm;

// The life of a studio program's main window: the start-up on its
// activation, the splash that stands in for it until then, the timers that
// run the program, the key preview and the close. Each window says what its
// steps do; the order is kept here.
class StudioWindow : public QWidget
{
    Q_OBJECT
public:
    ~StudioWindow() override;

    // The splash goes once the start-up has passed (ready()).
    void setSplash(QWidget* splash) { m_splash = splash; }
    // The program is told to end (a signal, the session's end): the window
    // closes as a confirmed close does, keeping the same (keepWithoutAsking())
    // but asking nothing.
    void closeWithoutAsking();

signals:
    // The start-up found the program cannot run (its notice was shown): the
    // program ends, from the event loop.
    void endProgram();

protected:
    // When FormActivate() runs on an activation: at once, or from the event
    // loop once the activation (or, with DeferredFromShow, the show) has been
    // delivered.
    enum class Activation
    {
        AtOnce,
        Deferred,
        DeferredFromShow
    };
    // When a timer of the window starts: now, at ready(), or when the window
    // starts it itself. Every one stops when the window closes.
    enum class TimerStart
    {
        Now,
        WhenReady,
        WhenAsked
    };

    StudioWindow(QWidget* parent, Qt::WindowFlags flags, Activation activation);

    // Each activation; the window runs its start-up the first time.
    virtual void FormActivate() = 0;
    // A key at its first receiver in the window, before that control sees
    // it (previewKeys()); true: the key goes no further.
    virtual bool previewKey(QKeyEvent*) { return false; }
    // The window system asks to close (not asked again once closing()):
    // true when the program lets it, once it asked and kept what a close keeps.
    virtual bool mayClose() { return true; }
    // The close nobody confirms (closeWithoutAsking()): writes what a
    // confirmed close writes. Nobody is there to answer: it never asks, and
    // what it cannot store is told where nothing waits for an answer.
    virtual void keepWithoutAsking() {}
    // The window has saved its place, hidden and stopped its timers: the
    // program ends its work.
    virtual void closeDown() {}

    // The window's name, caption, fixed size and dark face.
    void dress(const QString& objectName, const QString& title, QSize size);
    QTimer* addTimer(const QString& name, int ms, TimerStart start, std::function<void()> tick);
    // The window sees every key of the application first.
    void previewKeys();
    // Loads the window's saved place: call it last in the constructor, once
    // the window has its size. A place that cannot be saved at the close
    // goes to failures when one is given.
    void keepPosition(const QString& savedName, const PositionsFile& file,
                      Notifier* failures = nullptr);
    // True when the start-up's outcome ends the program: the window then
    // closes without asking and endProgram() is emitted.
    bool endsProgram(StudioStartup::Outcome outcome);
    // The start-up has passed: the splash goes and the timers start.
    void ready();

    bool closing() const { return m_closing; }
    // Closes without asking: the program has asked already or ends.
    void setClosing() { m_closing = true; }

    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void savePosition();

    Activation m_activation;
    QWidget* m_splash = nullptr;
    TSavedForm* m_savedForm = nullptr;
    Notifier* m_positionFailures = nullptr;
    std::vector<QTimer*> m_timers;
    std::vector<QTimer*> m_readyTimers;
    bool m_closing = false;
    bool m_unattended = false;
    bool m_closed = false;
};

} // namespace kelvo
