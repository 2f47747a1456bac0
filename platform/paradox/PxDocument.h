#pragma once

#include <QString>

struct px_doc;

namespace kelvo::paradox {

// One pxlib document with an error handler that keeps the library's last
// message instead of printing it, closed and freed with this object.
class PxDocument
{
public:
    PxDocument();
    ~PxDocument();
    PxDocument(const PxDocument&) = delete;
    PxDocument& operator=(const PxDocument&) = delete;

    px_doc* get() const { return m_doc; }
    // Set once a file is open or created, so that the destructor closes it.
    void setOpen() { m_open = true; }
    // Closes the file (a created one gets its header written); false when
    // the library reported an error while closing.
    bool close();
    // The library's last message, empty when it reported none.
    const QString& lastError() const { return m_lastError; }
    void clearError() { m_lastError.clear(); }

private:
    static void onError(px_doc* doc, int type, const char* message, void* self);

    px_doc* m_doc = nullptr;
    bool m_open = false;
    QString m_lastError;
};

} // namespace kelvo::paradox
