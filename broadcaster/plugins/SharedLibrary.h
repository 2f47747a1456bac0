#pragma once

#include <QString>
#include <memory>

namespace kelvo {

// One loaded plug-in library, unloaded when the last holder lets go. Only
// files we can trust are loaded: regular files owned by root or the user,
// writable by nobody else, named by an absolute path (so the loader never
// searches the working folder).
class SharedLibrary
{
public:
    // Throws kelvo::Error with the reason; the caller words the message.
    explicit SharedLibrary(const QString& absolutePath);
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // Null when the library has no such export.
    void* symbol(const char* name) const;

private:
    void* m_handle = nullptr;
};
using SharedLibraryPtr = std::shared_ptr<SharedLibrary>;

// Empty when the file may be loaded, else why not.
QString untrustedPluginFileReason(const QString& absolutePath);

} // namespace kelvo
