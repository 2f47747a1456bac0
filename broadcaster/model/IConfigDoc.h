#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>

namespace kelvo {

class IConfigDoc;
using ConfigDocPtr = std::shared_ptr<IConfigDoc>;

// One section of the settings document: typed values and sub-sections,
// found by name among the section's direct children. Every Load and Save of
// the broadcaster takes one.
class IConfigDoc
{
public:
    virtual ~IConfigDoc() = default;

    // Carried only: set while the configuration dialog runs; objects that
    // keep lists save and load differently then.
    virtual bool GetEditMode() const = 0;
    virtual void SetEditMode(bool editMode) = 0;

    // The whole document; only on the document itself.
    virtual QString GetRawText() const = 0;
    virtual void SetRawText(const QString& xml) = 0;
    virtual void Save() = 0;
    virtual void Open() = 0;

    // Removes every child of this section.
    virtual void Clear() = 0;
    // The section's children as XML text, so that an entry this program
    // cannot read is written back as it was.
    virtual QString GetSectionText() const = 0;
    // Replaces the children with those of such a text.
    virtual void SetSectionText(const QString& xml) = 0;
    // The child section of that name, created when missing, with this
    // section's edit mode.
    virtual ConfigDocPtr GetSection(const QString& name) = 0;
    // Whether a child section of that name exists; creates nothing.
    virtual bool HasSection(const QString& name) const = 0;
    // Removes the child section of that name with all it holds; nothing
    // when there is none. Sections of it held elsewhere must not be used.
    virtual void RemoveSection(const QString& name) = 0;

    virtual void WriteString(const QString& name, const QString& value) = 0;
    virtual void WriteInteger(const QString& name, std::int64_t value) = 0;
    virtual void WriteFloat(const QString& name, double value) = 0;
    virtual void WriteBool(const QString& name, bool value) = 0;
    virtual void WriteBinary(const QString& name, const QByteArray& bytes) = 0;

    // Missing values give the default, and so does a text that does not
    // convert (the document reports it with its key).
    virtual QString ReadString(const QString& name, const QString& fallback) const = 0;
    virtual std::int64_t ReadInteger(const QString& name, std::int64_t fallback) const = 0;
    virtual double ReadFloat(const QString& name, double fallback) const = 0;
    virtual bool ReadBool(const QString& name, bool fallback) const = 0;
    // Tells the reader of the document (the log) of a stored number outside
    // what its setting holds (range, e.g. "1 to 10"), which is kept as
    // stored while value is used.
    virtual void ReportKeptValue(const QString& name, const QString& text, const QString& range,
                                 const QString& value) const = 0;
    // Stores at most maxLength bytes into buffer; returns how many.
    virtual int ReadBinary(const QString& name, char* buffer, int maxLength) const = 0;
};

} // namespace kelvo
