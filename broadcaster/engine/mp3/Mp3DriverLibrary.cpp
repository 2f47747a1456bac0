/*
 * Finds an MP3 driver file, opens it as a shared library and takes its function table from the
 * exported "GetAPI" entry. A path inside the program's folders is opened through
 * TrustedLibraryFile, while a bare name goes to dlopen. load keeps both the library handle and the
 * table, and returns the same table until unload clears them. The destructor unloads, so a table
 * from load is not to be used after its owner ends.
 */
#include "broadcaster/engine/mp3/Mp3DriverLibrary.h"

#include "broadcaster/plugins/TrustedLibraryFile.h"
#include "platform/core/Error.h"
#include "platform/mp3driver/Mp3DriverApi.h"

#include <QFile>
#include <QFileInfo>
#include <dlfcn.h>

namespace kelvo {

Mp3DriverLibrary::Mp3DriverLibrary(const QString& programFolder, const QString& fileName)
    : m_programFolder(programFolder), m_fileName(fileName),
      m_path(driverPath(programFolder, fileName))
{
}

Mp3DriverLibrary::~Mp3DriverLibrary()
{
    unload();
}

QString Mp3DriverLibrary::driverPath(const QString& programFolder, const QString& fileName)
{
    // With an empty program folder neither folder is tried. For example, "/opt/app" and
    // "Mp3driver.drv" try "/opt/app/plugins/Mp3driver.drv" and then "/opt/app/Mp3driver.drv".
    if (!programFolder.isEmpty()) {
        for (const QString& folder : {programFolder + QStringLiteral("/plugins"), programFolder}) {
            const QString path = folder + QLatin1Char('/') + fileName;
            if (QFileInfo(path).isFile())
                return path;
        }
    }
    return fileName;
}

const void* Mp3DriverLibrary::load()
{
    if (m_table)
        return m_table;
    // The path is worked out again on each load that has no table, so a file installed after
    // construction is found.
    m_path = driverPath(m_programFolder, m_fileName);
    // A slash can only come from driverPath finding a file in a program folder; a bare name is
    // left to dlopen's search.
    if (m_path.contains(QLatin1Char('/'))) {
        try {
            TrustedLibraryFile file(m_path);
            QString loaderError;
            m_library = file.load(loaderError);
        } catch (const Error&) {
            // An Error from the file check counts as a failed load, so load returns null instead
            // of throwing.
            m_library = nullptr;
        }
    } else {
        m_library = ::dlopen(QFile::encodeName(m_path).constData(), RTLD_NOW | RTLD_LOCAL);
    }
    if (!m_library)
        return nullptr;
    const auto getApi = reinterpret_cast<Mp3DriverGetAPI>(::dlsym(m_library, "GetAPI"));
    m_table = getApi ? getApi() : nullptr;
    // Every table begins with the entry the program calls first.
    if (!m_table || !*static_cast<void* const*>(m_table)) {
        // Closing the library here means a failed check leaves nothing open, and the next load
        // starts from scratch.
        unload();
        return nullptr;
    }
    return m_table;
}

void Mp3DriverLibrary::unload()
{
    // The table points into the library, so it is forgotten before the library is closed.
    m_table = nullptr;
    if (m_library)
        ::dlclose(m_library);
    m_library = nullptr;
}

} // namespace kelvo
