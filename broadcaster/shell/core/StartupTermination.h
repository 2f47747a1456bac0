#pragma once

#include <thread>

namespace kelvo {

// Honours SIGTERM, SIGINT and SIGHUP while the program starts, before its event loop
// can: until the settings are read there is nothing to save, so the program
// ends at once, as the signal asks. The termination signals must already be
// blocked in every thread.
class StartupTermination
{
public:
    StartupTermination();
    ~StartupTermination();
    StartupTermination(const StartupTermination&) = delete;
    StartupTermination& operator=(const StartupTermination&) = delete;

    // A signal from now on stays pending for the event loop's watch.
    void finish();

private:
    void watch();

    int m_signals = -1;
    int m_finished = -1;
    std::thread m_thread;
};

} // namespace kelvo
