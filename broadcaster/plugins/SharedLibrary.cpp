#include "broadcaster/plugins/SharedLibrary.h"

#include "broadcaster/plugins/TrustedLibraryFile.h"
#include "platform/core/Error.h"

#include <dlfcn.h>

namespace kelvo {

SharedLibrary::SharedLibrary(const QString& absolutePath)
{
    const TrustedLibraryFile file(absolutePath);
    QString error;
    m_handle = file.load(error);
    if (!m_handle)
        throw Error(error);
}

SharedLibrary::~SharedLibrary()
{
    ::dlclose(m_handle);
}

void* SharedLibrary::symbol(const char* name) const
{
    return ::dlsym(m_handle, name);
}

} // namespace kelvo
