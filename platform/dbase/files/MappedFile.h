#pragma once

#include <cstddef>

namespace kelvo::dbase {

// A read-only view of the start of a file in memory, shared with the system's
// cache of the file: reading it costs no copy and no memory of the process.
// The view reserves room beyond the file's end so that rows appended later
// fit without a new mapping.
//
// Another program may cut the file short in place (a copy over it, a tool
// that packs in place); touching the lost part of the view would then kill
// the process with SIGBUS. Every read of the view therefore runs inside
// read(), which turns such a fault into a false result.
class MappedFile
{
public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // Covers the first length bytes of the open file fd; 0 releases the view.
    // False (and no view) when the system refuses to map the file.
    bool map(int fd, std::size_t length);
    const char* data() const { return m_data; }
    std::size_t length() const { return m_length; }

    // Runs visit(data()) and returns true, or returns false as soon as a read
    // of the view finds the file cut short. visit may only read memory and
    // fill memory its caller owns: it is left by a jump, so it must create
    // nothing that needs destroying. Exceptions pass through.
    template <class Visit> bool read(Visit&& visit) const
    {
        struct Call
        {
            Visit& visit;
            const char* data;
            static void run(void* self)
            {
                auto* call = static_cast<Call*>(self);
                call->visit(call->data);
            }
        } call{visit, m_data};
        return guarded(&Call::run, &call);
    }

private:
    static bool guarded(void (*run)(void*), void* context);

    int m_fd = -1;
    char* m_data = nullptr;
    std::size_t m_length = 0;
    std::size_t m_capacity = 0;
};

} // namespace kelvo::dbase
