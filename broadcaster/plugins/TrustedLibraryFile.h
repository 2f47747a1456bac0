#pragma once

#include <QString>

namespace kelvo {

// A library file we can trust, held open for the loader: named by an
// absolute path (so the loader never searches the working folder), a regular
// file and no symbolic link, and both the file and its folder owned by root
// or the user and writable by nobody else. The file is opened once and the
// loader is given that open file, so the file checked is the file loaded and
// cannot be swapped in between.
class TrustedLibraryFile
{
public:
    // Throws kelvo::Error with the reason the file is refused.
    explicit TrustedLibraryFile(const QString& absolutePath);
    ~TrustedLibraryFile();
    TrustedLibraryFile(const TrustedLibraryFile&) = delete;
    TrustedLibraryFile& operator=(const TrustedLibraryFile&) = delete;

    // Loads the file held open and returns the loader's handle, or null with
    // the loader's message in error.
    void* load(QString& error) const;

private:
    bool isThisFile(void* handle) const;

    int m_fd = -1;
};

} // namespace kelvo
