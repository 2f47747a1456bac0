#pragma once

#include "broadcaster/model/IConfigDoc.h"
#include "broadcaster/shell/settings/ConfigDocUnreadable.h"

#include <functional>
#include <optional>
#include <pugixml.hpp>

namespace kelvo {

// The settings document over pugixml. A sub-section shares the document, so
// it stays valid as long as anyone holds it.
class TConfigDoc_XML final : public IConfigDoc
{
public:
    // Opens the file: loads it when it exists, else starts a document with
    // the root "CONFIG". Throws ConfigDocUnreadable for a file that is not
    // well-formed XML.
    explicit TConfigDoc_XML(QString fileName);

    // Told of every value of the document or its sections that does not
    // convert, with its key; the reader gets its default.
    using BadValueHandler = std::function<void(const QString& text)>;
    void SetBadValueHandler(BadValueHandler handler);

    bool GetEditMode() const override { return m_editMode; }
    void SetEditMode(bool editMode) override { m_editMode = editMode; }

    QString GetRawText() const override;
    void SetRawText(const QString& xml) override;
    // Atomically and with mode 0600: the document holds server passwords.
    void Save() override;
    void Open() override;

    void Clear() override;
    QString GetSectionText() const override;
    void SetSectionText(const QString& xml) override;
    ConfigDocPtr GetSection(const QString& name) override;
    bool HasSection(const QString& name) const override;
    void RemoveSection(const QString& name) override;

    void WriteString(const QString& name, const QString& value) override;
    void WriteInteger(const QString& name, std::int64_t value) override;
    void WriteFloat(const QString& name, double value) override;
    void WriteBool(const QString& name, bool value) override;
    void WriteBinary(const QString& name, const QByteArray& bytes) override;

    QString ReadString(const QString& name, const QString& fallback) const override;
    std::int64_t ReadInteger(const QString& name, std::int64_t fallback) const override;
    double ReadFloat(const QString& name, double fallback) const override;
    bool ReadBool(const QString& name, bool fallback) const override;
    int ReadBinary(const QString& name, char* buffer, int maxLength) const override;
    void ReportKeptValue(const QString& name, const QString& text, const QString& range,
                         const QString& value) const override;

private:
    TConfigDoc_XML(const TConfigDoc_XML& parent, pugi::xml_node section);

    void requireDocument(const char* refusal) const;
    pugi::xml_node child(const QString& name) const;
    pugi::xml_node childOrNew(const QString& name);
    // The element's text, or nothing when it is missing or holds no text.
    std::optional<QString> valueText(const QString& name) const;
    void reportBadValue(const QString& name, const QString& text, const char* type,
                        const QString& fallback) const;
    void startEmpty();

    bool m_editMode = false;
    QString m_fileName; // empty in a sub-section
    std::shared_ptr<pugi::xml_document> m_document;
    std::shared_ptr<BadValueHandler> m_onBadValue;
    pugi::xml_node m_section;
    bool m_isDocument = false;
};

} // namespace kelvo
