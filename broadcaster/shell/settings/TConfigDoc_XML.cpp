/*
 * Keeps settings in one pugixml tree that is loaded from an XML file and saved back to it, and
 * hands out views of its elements as nested sections. Every view shares the tree and the bad-value
 * handler through shared pointers and differs only in the element it points at. Only the view
 * built from a file name may Save or get and set the raw text. Values are the text of child
 * elements: writers turn numbers, Booleans and bytes into text, and readers parse it back,
 * returning the caller's default and reporting the key when the text does not convert.
 */
#include "broadcaster/shell/settings/TConfigDoc_XML.h"

#include "platform/core/AtomicFile.h"

#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <sstream>

namespace kelvo {
namespace {

// Root element given to a document that starts empty; a loaded file keeps whatever root element it
// has.
const char* const kRootName = "CONFIG";
const char* const kSaveRefused =
    "Can not save a sub-section. You need to save the complete configuration file.";
const char* const kRawRefused = "Can not work with the raw text within a sub-section. You need "
                                "to work with the root configuration file.";

std::string utf8(const QString& text)
{
    // Qt's toStdString yields UTF-8, which is the form every name and value is handed to pugixml
    // in.
    return text.toStdString();
}

// Far deeper than the settings ever nest; a deeper document is damage and
// would make every save slow.
constexpr int kDeepestNesting = 64;

// Walks without recursion, so any depth is safe to measure.
bool nestedDeeperThan(const pugi::xml_node root, int limit)
{
    // The walk starts at the document node, which is depth 0, so the root element is level 1.
    pugi::xml_node node = root;
    int depth = 0;
    for (;;) {
        // Going down one level; the first node past the limit returns at once, without visiting
        // the rest of the tree.
        if (pugi::xml_node child = node.first_child()) {
            node = child;
            if (++depth > limit)
                return true;
            continue;
        }
        // With no child to enter, climb until some ancestor has a next sibling; coming back up to
        // the root means every node was visited.
        while (node != root && !node.next_sibling()) {
            node = node.parent();
            --depth;
        }
        if (node == root)
            return false;
        // A sibling sits at the same depth, so the count stays as it is.
        node = node.next_sibling();
    }
}

bool isText(const pugi::xml_node node)
{
    // CDATA counts as text too, so a value written inside a CDATA section reads like plain text.
    return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

// A comment or processing instruction inside a value splits its text in
// pieces; the value is all of them, so a save writes back what was read.
QString allText(const pugi::xml_node element)
{
    // Only direct text children count; child elements and comments add nothing, so the value of an
    // element that holds sub-sections is just the loose text around them.
    std::string text;
    for (const pugi::xml_node node : element.children())
        if (isText(node))
            text += node.value();
    return QString::fromStdString(text);
}

// A save writes the document as text, in which bytes that are no UTF-8
// become U+FFFD, each broken piece on its own. A document holding such bytes
// is read as that save will write it, so that a save changes no value.
void readAsSaved(pugi::xml_document& document)
{
    std::ostringstream out;
    document.save(out, "  ");
    const std::string saved = out.str();
    // QString's UTF-8 decoding turns each invalid sequence into U+FFFD, and converting back gives
    // the bytes a save would write.
    const QByteArray clean = QString::fromStdString(saved).toUtf8();
    // Equal bytes mean the document was already valid UTF-8, and the tree is kept as parsed with
    // no second parse.
    if (clean.size() == qsizetype(saved.size()) &&
        std::equal(clean.begin(), clean.end(), saved.begin()))
        return;
    // Reparsing replaces the whole tree, so this must run before any node is taken from it.
    document.load_buffer(clean.constData(), std::size_t(clean.size()));
}

// Gives 0 to 15 for an upper-case hex digit and -1 for anything else, lower case included;
// ReadBinary upper-cases first, so 'a' reads as 10.
int hexDigit(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

} // namespace

// Owns a fresh tree and handler slot; Open runs at once, so a file that cannot be read throws out
// of the constructor.
TConfigDoc_XML::TConfigDoc_XML(QString fileName)
    : m_fileName(std::move(fileName)), m_document(std::make_shared<pugi::xml_document>()),
      m_onBadValue(std::make_shared<BadValueHandler>()), m_isDocument(true)
{
    Open();
}

// A sub-section view: it shares the tree and the handler, copies the edit mode as it is at this
// moment, and keeps an empty file name with m_isDocument false, so Save and the raw-text calls
// refuse it.
TConfigDoc_XML::TConfigDoc_XML(const TConfigDoc_XML& parent, pugi::xml_node section)
    : m_editMode(parent.m_editMode), m_document(parent.m_document),
      m_onBadValue(parent.m_onBadValue), m_section(section)
{
}

// Assigns into the shared slot, so views handed out earlier report through the new handler as
// well.
void TConfigDoc_XML::SetBadValueHandler(BadValueHandler handler)
{
    *m_onBadValue = std::move(handler);
}

void TConfigDoc_XML::reportBadValue(const QString& name, const QString& text, const char* type,
                                    const QString& fallback) const
{
    // With no handler set, a bad value goes unreported; the reader still returns its default.
    if (!*m_onBadValue)
        return;
    // The key is the element's slash-separated path from the document, so a report from a nested
    // section still names its full position.
    const QString key = QString::fromStdString(child(name).path('/'));
    (*m_onBadValue)(QStringLiteral("Settings: \"%1\" in %2 is not a valid %3; the default %4 "
                                   "is used.")
                        .arg(text, key, QLatin1String(type), fallback));
}

// For a value that parsed but does not fit its setting; unlike reportBadValue, the message says
// the stored text stays in the document.
void TConfigDoc_XML::ReportKeptValue(const QString& name, const QString& text, const QString& range,
                                     const QString& value) const
{
    if (!*m_onBadValue)
        return;
    const QString key = QString::fromStdString(child(name).path('/'));
    (*m_onBadValue)(QStringLiteral("Settings: \"%1\" in %2 is outside what the setting holds "
                                   "(%3); %4 is used and the stored value is kept.")
                        .arg(text, key, range, value));
}

// Throws for a sub-section view, with the refusal text the caller passes.
void TConfigDoc_XML::requireDocument(const char* refusal) const
{
    if (!m_isDocument)
        throw Error(QString::fromLatin1(refusal));
}

// Empties the shared tree and makes a new CONFIG root element the current section.
void TConfigDoc_XML::startEmpty()
{
    m_document->reset();
    m_section = m_document->append_child(kRootName);
}

void TConfigDoc_XML::Open()
{
    // An empty name or a missing file is no error: the document starts as an empty CONFIG root,
    // and the first Save creates the file.
    if (m_fileName.isEmpty() || !QFileInfo::exists(m_fileName)) {
        startEmpty();
        return;
    }
    // Settings of many encoders and relays take kilobytes; a file far larger
    // is no settings file, and parsed whole it would fill the memory.
    constexpr FileSizeCap kSettingsCap{16 * 1024 * 1024, "a settings document"};
    QByteArray bytes;
    try {
        // readWholeFile throws Error for a file over the cap or one it cannot read; that error is
        // rethrown as ConfigDocUnreadable.
        bytes = readWholeFile(m_fileName, kSettingsCap);
    } catch (const Error& error) {
        startEmpty();
        throw ConfigDocUnreadable(error.text());
    }
    // load_buffer copies from the buffer, so the bytes need not outlive the parse.
    const pugi::xml_parse_result result = m_document->load_buffer(bytes.constData(), bytes.size());
    // A buffer that parses but holds no element, such as one with only a comment, counts as
    // unreadable too.
    if (!result || !m_document->document_element()) {
        // Each failure empties the tree before throwing, so an object kept after a failed Open
        // works on a blank CONFIG root rather than a half-parsed tree; the file itself is not
        // written.
        startEmpty();
        throw ConfigDocUnreadable(QStringLiteral("The settings file %1 cannot be read: %2 "
                                                 "(at byte %3).")
                                      .arg(m_fileName, QString::fromUtf8(result.description()))
                                      .arg(result.offset));
    }
    // Counted from the document node; see nestedDeeperThan for how the levels go.
    if (nestedDeeperThan(*m_document, kDeepestNesting)) {
        startEmpty();
        throw ConfigDocUnreadable(QStringLiteral("The settings file %1 cannot be read: it is "
                                                 "nested deeper than %2 levels.")
                                      .arg(m_fileName)
                                      .arg(kDeepestNesting));
    }
    // Must come before m_section is set, because a reparse replaces the tree that any earlier node
    // belongs to.
    readAsSaved(*m_document);
    m_section = m_document->document_element();
}

QString TConfigDoc_XML::GetRawText() const
{
    requireDocument(kRawRefused);
    // Indented with two spaces; Save writes exactly this text to disk.
    std::ostringstream out;
    m_document->save(out, "  ");
    return QString::fromStdString(out.str());
}

void TConfigDoc_XML::SetRawText(const QString& xml)
{
    requireDocument(kRawRefused);
    const std::string text = utf8(xml);
    const pugi::xml_parse_result result = m_document->load_buffer(text.data(), text.size());
    // load_buffer has already discarded the old content, so a parse error leaves an empty CONFIG
    // root and the pugixml error text is thrown.
    if (!result || !m_document->document_element()) {
        startEmpty();
        throw Error(QStringLiteral("ConfigDoc: %1").arg(QString::fromUtf8(result.description())));
    }
    m_section = m_document->document_element();
}

void TConfigDoc_XML::Save()
{
    requireDocument(kSaveRefused);
    pugi::xml_node root = m_document->document_element();
    // Appends the attributes first when they are missing, so that set_value below always has an
    // attribute to change.
    for (const char* attribute : {"application", "version"}) {
        if (!root.attribute(attribute))
            root.append_attribute(attribute);
    }
    root.attribute("application").set_value("Qor");
    root.attribute("version").set_value("");
    // Written as UTF-8 through writeFileAtomically with mode 0600, so only the owner may read or
    // write the file.
    writeFileAtomically(m_fileName, GetRawText().toUtf8(), 0600);
}

void TConfigDoc_XML::Clear()
{
    // Removes child nodes of every kind, text and comments included; the section's own attributes
    // stay.
    while (m_section.first_child())
        m_section.remove_child(m_section.first_child());
}

QString TConfigDoc_XML::GetSectionText() const
{
    std::ostringstream out;
    // Each top-level child is printed raw, with no indent or newlines, and the section's own tag
    // is left out, so two sections with equal content give equal strings.
    for (const pugi::xml_node node : m_section.children())
        node.print(out, "", pugi::format_raw);
    return QString::fromStdString(out.str());
}

void TConfigDoc_XML::SetSectionText(const QString& xml)
{
    pugi::xml_document fragment;
    const std::string text = utf8(xml);
    // parse_fragment lets the text hold several top-level elements, loose text, or nothing at all.
    const pugi::xml_parse_result result =
        fragment.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_fragment);
    // The text is parsed into a separate document first, so text that fails to parse throws before
    // Clear and the section keeps its content.
    if (!result)
        throw Error(QStringLiteral("ConfigDoc: %1").arg(QString::fromUtf8(result.description())));
    Clear();
    // append_copy deep-copies each node into the shared tree before the fragment document is
    // destroyed at the end of the call.
    for (const pugi::xml_node node : fragment.children())
        m_section.append_copy(node);
}

pugi::xml_node TConfigDoc_XML::child(const QString& name) const
{
    // pugixml returns the first element with that name, so with duplicate keys the first one wins;
    // a missing key gives a null node.
    return m_section.child(utf8(name).c_str());
}

pugi::xml_node TConfigDoc_XML::childOrNew(const QString& name)
{
    pugi::xml_node node = child(name);
    // Appends an empty element on a miss, so GetSection and every write create the key, while
    // reads go through child and never add one.
    return node ? node : m_section.append_child(utf8(name).c_str());
}

ConfigDocPtr TConfigDoc_XML::GetSection(const QString& name)
{
    // Even a lookup creates the element, so a section fetched only to read is later saved as an
    // empty tag.
    return ConfigDocPtr(new TConfigDoc_XML(*this, childOrNew(name)));
}

bool TConfigDoc_XML::HasSection(const QString& name) const
{
    return bool(child(name));
}

void TConfigDoc_XML::RemoveSection(const QString& name)
{
    // Only the first element with that name is removed.
    if (const pugi::xml_node node = child(name))
        m_section.remove_child(node);
}

std::optional<QString> TConfigDoc_XML::valueText(const QString& name) const
{
    const pugi::xml_node node = child(name);
    if (!node)
        return std::nullopt;
    const QString text = allText(node);
    // Empty text, including an element holding only sub-elements or comments, counts as absent, so
    // the typed readers return the default instead of reporting.
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

void TConfigDoc_XML::WriteString(const QString& name, const QString& value)
{
    pugi::xml_node node = childOrNew(name);
    // Every text and CDATA piece is removed, not just the first, so old pieces around a comment
    // cannot join the new value; comments, instructions and child elements stay.
    for (pugi::xml_node piece = node.first_child(); piece;) {
        // The next sibling is taken before remove_child drops the current piece.
        const pugi::xml_node next = piece.next_sibling();
        if (isText(piece))
            node.remove_child(piece);
        piece = next;
    }
    // With no text child left, pugixml appends a new one after the remaining children, so 1<!-- b
    // -->2 written as 9000 becomes <!-- b -->9000.
    node.text().set(utf8(value).c_str());
}

void TConfigDoc_XML::WriteInteger(const QString& name, std::int64_t value)
{
    // Plain decimal over the full int64 range, for example -9000000000123.
    WriteString(name, QString::number(value));
}

void TConfigDoc_XML::WriteFloat(const QString& name, double value)
{
    // Written in the user's locale, as the settings always were.
    QLocale locale = QLocale::system();
    // Group separators are left out, so under a comma locale 1234.5 is written 1234,5 and not
    // 1.234,5, and the only comma a reader can meet is the decimal one.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // Up to 15 significant digits, so 0.125 is written as 0.125.
    WriteString(name, locale.toString(value, 'g', 15));
}

void TConfigDoc_XML::WriteBool(const QString& name, bool value)
{
    // True is stored as -1 and false as 0; ReadBool takes any non-zero number as true.
    WriteString(name, value ? QStringLiteral("-1") : QStringLiteral("0"));
}

void TConfigDoc_XML::WriteBinary(const QString& name, const QByteArray& bytes)
{
    // Two upper-case hex digits per byte, so the bytes 01 AB 00 FF give 01AB00FF and no bytes give
    // an empty value.
    WriteString(name, QString::fromLatin1(bytes.toHex().toUpper()));
}

QString TConfigDoc_XML::ReadString(const QString& name, const QString& fallback) const
{
    const pugi::xml_node node = child(name);
    // Unlike the typed readers, an element that exists but is empty gives an empty string; only a
    // missing element gives the fallback.
    return node ? allText(node) : fallback;
}

std::int64_t TConfigDoc_XML::ReadInteger(const QString& name, std::int64_t fallback) const
{
    const auto text = valueText(name);
    if (!text)
        return fallback;
    bool ok = false;
    // Whitespace is trimmed, so " 42 " reads as 42; text outside the int64 range fails toLongLong
    // and is reported like any other bad text.
    const std::int64_t value = text->trimmed().toLongLong(&ok);
    if (ok)
        return value;
    reportBadValue(name, *text, "integer", QString::number(fallback));
    return fallback;
}

double TConfigDoc_XML::ReadFloat(const QString& name, double fallback) const
{
    const auto text = valueText(name);
    if (!text)
        return fallback;
    // Files written under another locale hold a decimal comma.
    QString normalised = text->trimmed();
    // Every comma becomes a point and the C locale parses the result, so 1,5 and 1.5 both read as
    // 1.5, while 1.2.3 still fails.
    normalised.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = QLocale::c().toDouble(normalised, &ok);
    if (ok)
        return value;
    reportBadValue(name, *text, "number", QString::number(fallback));
    return fallback;
}

bool TConfigDoc_XML::ReadBool(const QString& name, bool fallback) const
{
    const auto text = valueText(name);
    if (!text)
        return fallback;
    const QString trimmed = text->trimmed();
    bool ok = false;
    // A number is tried first, so -1, 7 and 0.5 read as true and 0 as false; only after that are
    // the words true and false matched, in any case.
    const double number = QLocale::c().toDouble(trimmed, &ok);
    if (ok)
        return number != 0;
    if (trimmed.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (trimmed.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    reportBadValue(name, *text, "Boolean",
                   fallback ? QStringLiteral("True") : QStringLiteral("False"));
    return fallback;
}

int TConfigDoc_XML::ReadBinary(const QString& name, char* buffer, int maxLength) const
{
    QString text = ReadString(name, QString());
    int stored = 0;
    // Two characters make one byte, until the text runs out or maxLength bytes are stored; later
    // text is ignored, so 0A0B0C with maxLength 2 yields 0A 0B.
    while (!text.isEmpty() && stored < maxLength) {
        // A single trailing character throws only when there is still room for it; bytes already
        // written to the buffer stay there.
        if (text.size() < 2)
            throw Error(QStringLiteral("ConfigDoc: Binary string invalid length"));
        const int high = hexDigit(text[0].toUpper());
        const int low = hexDigit(text[1].toUpper());
        text.remove(0, 2);
        if (high < 0 || low < 0)
            throw Error(QStringLiteral("ConfigDoc: Invalid character in binary string"));
        buffer[stored++] = static_cast<char>(high * 16 + low);
    }
    // The count of bytes stored, which is 0 for a missing or empty value.
    return stored;
}

} // namespace kelvo
