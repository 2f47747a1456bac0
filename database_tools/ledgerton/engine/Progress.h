#pragma once

#include <QtGlobal>
#include <functional>

namespace kelvo {

// Told how far a long operation has come: rows done out of all.
using Progress = std::function<void(qint64 done, qint64 total)>;

// Turns rows done into the percentage the status bar's gauge shows, in
// steps of 5, calling show only when the shown step changes.
class ProgressSteps
{
public:
    static constexpr int kStep = 5;

    explicit ProgressSteps(std::function<void(int percent)> show);
    void operator()(qint64 done, qint64 total);
    // Back to an empty gauge after an operation.
    void reset();

private:
    std::function<void(int)> m_show;
    int m_shown = 0;
};

} // namespace kelvo
