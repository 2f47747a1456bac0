/*
 * Owns one pxlib document. The constructor passes this object as the handler's user data, so the
 * library's error messages land in m_lastError. close() reports only failures raised while
 * closing.
 */
#include "platform/paradox/PxDocument.h"

#include "platform/core/Error.h"
#include "platform/paradox/PxLib.h"

namespace kelvo::paradox {

PxDocument::PxDocument()
{
    m_doc = PX_new3(&PxDocument::onError, nullptr, nullptr, nullptr, this);
    if (!m_doc)
        throw Error(QStringLiteral("The Paradox table library could not start."));
}

PxDocument::~PxDocument()
{
    close();
    PX_delete(m_doc);
}

bool PxDocument::close()
{
    // m_open is cleared before PX_close, so a failed close is not repeated by the destructor. A
    // close that reports nothing puts the earlier message back.
    if (!m_open)
        return true;
    m_open = false;
    const QString before = m_lastError;
    m_lastError.clear();
    PX_close(m_doc);
    const bool clean = m_lastError.isEmpty();
    if (clean)
        m_lastError = before;
    return clean;
}

void PxDocument::onError(px_doc*, int type, const char* message, void* self)
{
    // Warnings (such as a header setting a read-only file cannot take) are not failures.
    if (type == PX_Warning || !self)
        return;
    static_cast<PxDocument*>(self)->m_lastError = QString::fromLocal8Bit(message).trimmed();
}

} // namespace kelvo::paradox
