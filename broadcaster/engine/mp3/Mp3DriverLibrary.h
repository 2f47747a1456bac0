#pragma once

#include <QString>

namespace kelvo {

// One MP3 driver file ("Mp3driver.drv", "mp3prodriver.drv"), loaded on first
// use and kept until its owner ends (the system loads a file once however
// many converters hold it). A file of the program's folders passes the same
// trust check as a plug-in; a bare name is left to the system's library
// search, never the working folder.
class Mp3DriverLibrary
{
public:
    Mp3DriverLibrary(const QString& programFolder, const QString& fileName);
    ~Mp3DriverLibrary();
    Mp3DriverLibrary(const Mp3DriverLibrary&) = delete;
    Mp3DriverLibrary& operator=(const Mp3DriverLibrary&) = delete;

    // "<program folder>/plugins/<file>" when it exists, else
    // "<program folder>/<file>" when it exists, else the bare file name.
    static QString driverPath(const QString& programFolder, const QString& fileName);

    QString path() const { return m_path; }
    // The driver's table from "GetAPI", or null when the file, the export
    // or the table is missing; a later call looks for the file again (one
    // installed meanwhile is found).
    const void* load();
    void unload();

private:
    QString m_programFolder;
    QString m_fileName;
    QString m_path;
    void* m_library = nullptr;
    const void* m_table = nullptr;
};

} // namespace kelvo
