#pragma once

#include <QtGlobal>

namespace kelvo::dbase {

// Growable memory holding a table's rows. The pages are anonymous memory of
// this process (another program shrinking the file cannot take them away)
// and are asked to be huge pages, so reading a large library does not pay
// one page fault per 4 KiB.
class RowBuffer
{
public:
    RowBuffer() = default;
    ~RowBuffer();
    RowBuffer(const RowBuffer&) = delete;
    RowBuffer& operator=(const RowBuffer&) = delete;

    char* data() { return m_data; }
    const char* data() const { return m_data; }
    qsizetype size() const { return m_size; }

    // Keeps the first min(old, new) bytes; throws std::bad_alloc when memory runs out.
    void resize(qsizetype size);
    void append(const char* bytes, qsizetype length);

private:
    void reserve(qsizetype capacity);

    char* m_data = nullptr;
    qsizetype m_size = 0;
    qsizetype m_capacity = 0;
};

} // namespace kelvo::dbase
