#pragma once

#include <QWidget>
#include <memory>

namespace kelvo {

// The small borderless "Loading..." window shown over slow profile work.
class TfoStatus final : public QWidget
{
    Q_OBJECT
public:
    TfoStatus();
};

// One "Loading..." window at a time, owned by whoever shows it.
class StatusWindow
{
public:
    StatusWindow();
    ~StatusWindow();

    // Replaces a window that shows by a new one, shown and painted now.
    void ShowStatus();
    void HideStatus();
    bool showing() const { return m_window != nullptr; }

private:
    std::unique_ptr<TfoStatus> m_window;
};

// Shows the window for a scope; it goes with the scope, also on failure.
class StatusShown
{
public:
    explicit StatusShown(StatusWindow& status) : m_status(status) { m_status.ShowStatus(); }
    ~StatusShown() { m_status.HideStatus(); }
    StatusShown(const StatusShown&) = delete;
    StatusShown& operator=(const StatusShown&) = delete;

private:
    StatusWindow& m_status;
};

} // namespace kelvo
