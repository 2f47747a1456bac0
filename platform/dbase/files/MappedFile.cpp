#include "platform/dbase/files/MappedFile.h"

#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>

namespace kelvo::dbase {
namespace {

// A signal handler has no way to reach an object: the jump out of the read
// running on this thread, and the handler that was there before ours, are the
// only state it can find.
thread_local sigjmp_buf* t_faultExit = nullptr;

struct sigaction& previousAction()
{
    static struct sigaction action
    {
    };
    return action;
}

void onBusError(int signal, siginfo_t* info, void* context)
{
    if (sigjmp_buf* exit = t_faultExit)
        siglongjmp(*exit, 1);
    const struct sigaction& previous = previousAction();
    if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction) {
        previous.sa_sigaction(signal, info, context);
        return;
    }
    if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler != SIG_DFL &&
        previous.sa_handler != SIG_IGN) {
        previous.sa_handler(signal);
        return;
    }
    // Not one of our reads: the access is repeated and ends the process as it
    // would have without us.
    ::signal(SIGBUS, SIG_DFL);
}

void installHandler()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action
        {
        };
        action.sa_sigaction = &onBusError;
        // Not blocked while it runs, so the jump out leaves the mask as it was.
        action.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &previousAction());
    });
}

std::size_t pageRounded(std::size_t n)
{
    const auto page = std::size_t(::sysconf(_SC_PAGESIZE));
    return (n + page - 1) / page * page;
}

// Room for appends before the view has to move.
std::size_t capacityFor(std::size_t length)
{
    return pageRounded(length + length / 4 + (std::size_t(1) << 20));
}

} // namespace

MappedFile::~MappedFile()
{
    map(-1, 0);
}

bool MappedFile::map(int fd, std::size_t length)
{
    if (length == 0 || fd != m_fd) {
        if (m_data)
            ::munmap(m_data, m_capacity);
        m_data = nullptr;
        m_length = m_capacity = 0;
        m_fd = fd;
        if (length == 0)
            return true;
    }
    if (length > m_capacity) {
        const std::size_t capacity = capacityFor(length);
        void* p = m_data ? ::mremap(m_data, m_capacity, capacity, MREMAP_MAYMOVE)
                         : ::mmap(nullptr, capacity, PROT_READ, MAP_SHARED, fd, 0);
        if (p == MAP_FAILED) {
            const int error = errno;
            map(fd, 0);
            errno = error;
            return false;
        }
        m_data = static_cast<char*>(p);
        m_capacity = capacity;
    }
    m_length = length;
    return true;
}

bool MappedFile::guarded(void (*run)(void*), void* context)
{
    installHandler();
    sigjmp_buf exit;
    sigjmp_buf* const outer = t_faultExit;
    if (sigsetjmp(exit, 0) != 0) {
        t_faultExit = outer;
        return false;
    }
    t_faultExit = &exit;
    try {
        run(context);
    } catch (...) {
        t_faultExit = outer;
        throw;
    }
    t_faultExit = outer;
    return true;
}

} // namespace kelvo::dbase
