/*
 * Reads and writes the profile XML. Reading goes through ProfileReader, a QXmlStreamReader walk
 * that turns <profile>, <streamconfig>, <wmmediatype>, <waveformatex> and <mutualexclusion> into a
 * WmProfile. It skips elements it does not know and wraps every parse or value error in WmFailure
 * with line and column. Writing uses QXmlStreamWriter helpers that nest the same elements, filter
 * free text through xmlSafe and fill empty GUID texts with defaults. checkWmProfile runs after
 * every read and before every write, so both directions hold the same stream and exclusion rules.
 */
#include "platform/winmedia/WmProfileXml.h"

#include "platform/winmedia/WmResult.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <limits>
#include <optional>
#include <set>

namespace kelvo {

namespace {

constexpr int kMaxStreamNumber = 63; // ASF stream numbers are 7 bits, 0 unused

// Every rejection in this file ends here, so all of them carry kInvalidProfile.
[[noreturn]] void invalid(const QString& reason)
{
    throw WmFailure(wmhr::kInvalidProfile, reason);
}

// Element and attribute names match regardless of case, so streamNumber and STREAMNUMBER read
// alike.
bool sameName(QStringView a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// XML 1.0 cannot carry every character; the ones it cannot are left out
// rather than written into a text no reader would take back.
QString xmlSafe(const QString& text)
{
    QString safe;
    safe.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A high surrogate followed by a low one is a valid pair and is copied whole. A surrogate
        // without its partner falls through and is dropped by the isSurrogate test below.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            safe.append(c);
            safe.append(text.at(++i));
            continue;
        }
        const char16_t u = c.unicode();
        // Control characters other than tab, LF and CR are dropped, as are U+FFFE and U+FFFF; for
        // example a, U+0001, b comes out as ab.
        const bool allowed = (u >= 0x20 || u == 0x09 || u == 0x0A || u == 0x0D) &&
                             !c.isSurrogate() && u != 0xFFFE && u != 0xFFFF;
        if (allowed)
            safe.append(c);
    }
    return safe;
}

// A media type without a subtype: audio's follows from its format tag.
QString defaultSubType(const WmStreamConfig& stream)
{
    // Non-audio streams have no format tag to build from, so they get the null GUID.
    return stream.kind == WmMediaKind::Audio ? wmAudioSubtypeGuid(stream.wave.formatTag)
                                             : wmNullGuid();
}

class ProfileReader
{
public:
    explicit ProfileReader(const QString& xml) : m_xml(xml) {}

    WmProfile read()
    {
        WmProfile profile;
        if (!nextStartElement())
            fail(QStringLiteral("there is no <profile> element"));
        if (!sameName(m_xml.name(), "profile"))
            fail(QStringLiteral("the document is <%1>, not <profile>").arg(m_xml.name()));
        // A missing version keeps WmProfile's default of 7.0. A present one must be decimal and
        // fit uint32, so a hex text such as 0x00070000 fails.
        if (auto version = attribute("version"))
            profile.version = number<std::uint32_t>(*version, "version");
        profile.name = attribute("name").value_or(QString());
        profile.description = attribute("description").value_or(QString());
        // Children other than streamconfig and mutualexclusion are skipped with all their content,
        // so unknown elements pass without error.
        while (nextChild()) {
            if (sameName(m_xml.name(), "streamconfig"))
                profile.streams.push_back(readStream());
            else if (sameName(m_xml.name(), "mutualexclusion"))
                profile.exclusions.push_back(readExclusion());
            else
                m_xml.skipCurrentElement();
        }
        // Whatever follows the profile must still be well-formed.
        while (!m_xml.atEnd()) {
            // Reading on to the end lets checkReader report errors in the trailing text, such as
            // an unclosed tag. Comments and whitespace after the root pass.
            m_xml.readNext();
            if (m_xml.tokenType() == QXmlStreamReader::StartElement)
                fail(QStringLiteral("a second element follows the profile"));
        }
        checkReader();
        return profile;
    }

private:
    [[noreturn]] void fail(const QString& reason) const
    {
        // The position is the reader's current one, so the message points at where reading stood
        // when the problem was found.
        invalid(QStringLiteral("line %1, column %2: %3")
                    .arg(m_xml.lineNumber())
                    .arg(m_xml.columnNumber())
                    .arg(reason));
    }

    void checkReader()
    {
        if (m_xml.hasError())
            fail(m_xml.errorString());
    }

    // The first start element of the document; a DTD is refused, so no
    // entity of the text's own making is ever expanded.
    bool nextStartElement()
    {
        while (!m_xml.atEnd()) {
            switch (m_xml.readNext()) {
            case QXmlStreamReader::DTD:
                fail(QStringLiteral("a document type declaration is not allowed"));
            case QXmlStreamReader::StartElement:
                return true;
            default:
                break;
            }
        }
        // Reaching the end with no start element means either an empty text or a parse error.
        // checkReader reports the error first; otherwise read reports the missing profile.
        checkReader();
        return false;
    }

    bool nextChild()
    {
        // readNextStartElement returns false at the current element's end tag, so each loop over
        // nextChild covers one element's children. A parse error also returns false; it is turned
        // into a failure here instead of quietly ending the loop.
        const bool found = m_xml.readNextStartElement();
        checkReader();
        return found;
    }

    // The first attribute whose name matches, ignoring case, wins. An attribute that is present
    // but empty yields an empty string, not nullopt.
    std::optional<QString> attribute(const char* name) const
    {
        for (const auto& a : m_xml.attributes()) {
            if (sameName(a.name(), name))
                return a.value().toString();
        }
        return std::nullopt;
    }

    QString required(const char* name) const
    {
        auto value = attribute(name);
        if (!value)
            fail(QStringLiteral("<%1> lacks the attribute %2")
                     .arg(m_xml.name(), QLatin1String(name)));
        return *value;
    }

    // Decimal; -1 stands for the largest value (a buffer window "-1" means
    // the runtime's default).
    template <class T> T number(const QString& text, const char* what) const
    {
        bool ok = false;
        const qlonglong value = text.trimmed().toLongLong(&ok, 10);
        // Only -1 is special: -2 or any other negative fails, and a text beyond qlonglong leaves
        // ok false. For uint16_t, "-1" gives 65535, "65536" fails, and " 42 " gives 42 after
        // trimming.
        if (ok && value == -1)
            return std::numeric_limits<T>::max();
        if (!ok || value < 0 ||
            static_cast<unsigned long long>(value) > std::numeric_limits<T>::max())
            fail(QStringLiteral("%1 \"%2\" is not a number in range")
                     .arg(QLatin1String(what), text.left(40)));
        return static_cast<T>(value);
    }

    template <class T> T optionalNumber(const char* name, T fallback) const
    {
        auto value = attribute(name);
        return value ? number<T>(*value, name) : fallback;
    }

    bool flag(const char* name, bool fallback) const
    {
        auto value = attribute(name);
        if (!value)
            return fallback;
        const QString text = value->trimmed();
        // Accepts 1, 0, true and false, in any case, after trimming. Anything else, even an empty
        // attribute, fails instead of taking the fallback.
        if (text == QLatin1String("1") || sameName(text, "true"))
            return true;
        if (text == QLatin1String("0") || sameName(text, "false"))
            return false;
        fail(QStringLiteral("%1 \"%2\" is not 0 or 1").arg(QLatin1String(name), text.left(40)));
    }

    WmStreamConfig readStream()
    {
        WmStreamConfig stream;
        stream.majorType = required("majortype");
        stream.kind = wmMediaKindOf(stream.majorType);
        // streamnumber is only checked against the uint16 range here. The 1..63 rule and
        // uniqueness come from checkWmProfile after the whole read.
        stream.streamNumber = number<std::uint16_t>(required("streamnumber"), "streamnumber");
        stream.streamName = attribute("streamname").value_or(QString());
        stream.connectionName = attribute("inputname").value_or(QString());
        stream.bitrate = optionalNumber<std::uint32_t>("bitrate", 0);
        stream.bufferWindow = optionalNumber<std::uint32_t>("bufferwindow", 0);
        bool hasMediaType = false;
        bool hasWave = false;
        // If a stream holds several wmmediatype elements, each one overwrites subtype, flags and
        // sample size, so the last one wins.
        while (nextChild()) {
            if (!sameName(m_xml.name(), "wmmediatype")) {
                m_xml.skipCurrentElement();
                continue;
            }
            hasMediaType = true;
            stream.subType = attribute("subtype").value_or(QString());
            stream.fixedSizeSamples = flag("bfixedsizesamples", true);
            stream.temporalCompression = flag("btemporalcompression", false);
            stream.sampleSize = optionalNumber<std::uint32_t>("lsamplesize", 0);
            while (nextChild()) {
                if (sameName(m_xml.name(), "waveformatex")) {
                    stream.wave = readWave();
                    hasWave = true;
                }
                // This also runs after readWave, because readWave reads only attributes and leaves
                // the reader standing on waveformatex's start tag.
                m_xml.skipCurrentElement();
            }
        }
        // A waveformatex outside wmmediatype is never looked at, so audio needs both. Other kinds
        // may have neither and keep an all-zero wave.
        if (stream.kind == WmMediaKind::Audio && (!hasMediaType || !hasWave))
            fail(QStringLiteral("audio stream %1 has no wave format").arg(stream.streamNumber));
        if (stream.subType.isEmpty())
            stream.subType = defaultSubType(stream);
        return stream;
    }

    WmWaveFormat readWave()
    {
        WmWaveFormat wave;
        wave.formatTag = number<std::uint16_t>(required("wFormatTag"), "wFormatTag");
        wave.channels = number<std::uint16_t>(required("nChannels"), "nChannels");
        wave.samplesPerSec = number<std::uint32_t>(required("nSamplesPerSec"), "nSamplesPerSec");
        wave.avgBytesPerSec = optionalNumber<std::uint32_t>("nAvgBytesPerSec", 0);
        wave.blockAlign = optionalNumber<std::uint16_t>("nBlockAlign", 0);
        wave.bitsPerSample = optionalNumber<std::uint16_t>("wBitsPerSample", 0);
        const QString hex = attribute("codecdata").value_or(QString()).trimmed();
        const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
        // fromHex skips characters it cannot read, so re-encoding the bytes and comparing with the
        // input catches them; an odd length is refused separately. For example "0a1B" round-trips,
        // but "0a1G" does not.
        if (hex.size() % 2 != 0 || bytes.toHex().compare(hex.toLatin1(), Qt::CaseInsensitive) != 0)
            fail(QStringLiteral("codecdata \"%1\" is not hexadecimal").arg(hex.left(40)));
        wave.codecData = bytes;
        return wave;
    }

    WmMutualExclusion readExclusion()
    {
        WmMutualExclusion exclusion;
        exclusion.type = required("type");
        while (nextChild()) {
            if (sameName(m_xml.name(), "streamnumber"))
                exclusion.streamNumbers.push_back(
                    number<std::uint16_t>(required("number"), "streamnumber"));
            m_xml.skipCurrentElement();
        }
        return exclusion;
    }

    QXmlStreamReader m_xml;
};

void writeWaveFormat(QXmlStreamWriter& out, const WmWaveFormat& wave)
{
    out.writeEmptyElement(QStringLiteral("waveformatex"));
    out.writeAttribute(QStringLiteral("wFormatTag"), QString::number(wave.formatTag));
    out.writeAttribute(QStringLiteral("nChannels"), QString::number(wave.channels));
    out.writeAttribute(QStringLiteral("nSamplesPerSec"), QString::number(wave.samplesPerSec));
    out.writeAttribute(QStringLiteral("nAvgBytesPerSec"), QString::number(wave.avgBytesPerSec));
    out.writeAttribute(QStringLiteral("nBlockAlign"), QString::number(wave.blockAlign));
    out.writeAttribute(QStringLiteral("wBitsPerSample"), QString::number(wave.bitsPerSample));
    out.writeAttribute(QStringLiteral("codecdata"),
                       QString::fromLatin1(wave.codecData.toHex().toUpper()));
}

void writeMediaType(QXmlStreamWriter& out, const WmStreamConfig& stream)
{
    out.writeStartElement(QStringLiteral("wmmediatype"));
    QString subType = xmlSafe(stream.subType);
    if (subType.isEmpty())
        subType = defaultSubType(stream);
    out.writeAttribute(QStringLiteral("subtype"), subType);
    out.writeAttribute(QStringLiteral("bfixedsizesamples"),
                       QString::number(stream.fixedSizeSamples ? 1 : 0));
    out.writeAttribute(QStringLiteral("btemporalcompression"),
                       QString::number(stream.temporalCompression ? 1 : 0));
    out.writeAttribute(QStringLiteral("lsamplesize"), QString::number(stream.sampleSize));
    // Audio always gets a waveformatex. Other kinds get one only when their wave differs from the
    // default, so a video stream read without one is written without one.
    if (stream.kind == WmMediaKind::Audio || stream.wave != WmWaveFormat{})
        writeWaveFormat(out, stream.wave);
    out.writeEndElement(); // wmmediatype
}

void writeStreamConfig(QXmlStreamWriter& out, const WmStreamConfig& stream)
{
    out.writeStartElement(QStringLiteral("streamconfig"));
    // An empty major type is written as the kind's GUID; for Other that is the null GUID.
    out.writeAttribute(QStringLiteral("majortype"), stream.majorType.isEmpty()
                                                        ? wmMajorTypeGuid(stream.kind)
                                                        : xmlSafe(stream.majorType));
    out.writeAttribute(QStringLiteral("streamnumber"), QString::number(stream.streamNumber));
    out.writeAttribute(QStringLiteral("streamname"), xmlSafe(stream.streamName));
    out.writeAttribute(QStringLiteral("inputname"), xmlSafe(stream.connectionName));
    out.writeAttribute(QStringLiteral("bitrate"), QString::number(stream.bitrate));
    // The largest value is the runtime's "-1", its default buffer window.
    out.writeAttribute(QStringLiteral("bufferwindow"),
                       QString::number(static_cast<std::int32_t>(stream.bufferWindow) == -1
                                           ? -1
                                           : qlonglong(stream.bufferWindow)));
    // These three attributes are written with fixed values whatever the stream holds, and the
    // reader does not read them back.
    out.writeAttribute(QStringLiteral("reliabletransport"), QStringLiteral("0"));
    out.writeAttribute(QStringLiteral("decodercomplexity"), QString());
    out.writeAttribute(QStringLiteral("rfc1766langid"), QStringLiteral("en-us"));
    writeMediaType(out, stream);
    out.writeEndElement(); // streamconfig
}

void writeMutualExclusion(QXmlStreamWriter& out, const WmMutualExclusion& exclusion)
{
    out.writeStartElement(QStringLiteral("mutualexclusion"));
    out.writeAttribute(QStringLiteral("type"), xmlSafe(exclusion.type));
    for (auto number : exclusion.streamNumbers) {
        out.writeEmptyElement(QStringLiteral("streamnumber"));
        out.writeAttribute(QStringLiteral("number"), QString::number(number));
    }
    out.writeEndElement();
}

} // namespace

void checkWmProfile(const WmProfile& profile)
{
    std::set<std::uint16_t> numbers;
    for (const auto& stream : profile.streams) {
        // A read "-1" arrives here as 65535 and fails this range test.
        if (stream.streamNumber < 1 || stream.streamNumber > kMaxStreamNumber)
            invalid(QStringLiteral("stream number %1 is not between 1 and %2")
                        .arg(stream.streamNumber)
                        .arg(kMaxStreamNumber));
        // set::insert reports false for a number already seen, so a second stream numbered 2
        // fails.
        if (!numbers.insert(stream.streamNumber).second)
            invalid(QStringLiteral("stream number %1 is used twice").arg(stream.streamNumber));
        if (stream.kind == WmMediaKind::Audio &&
            (stream.wave.channels == 0 || stream.wave.samplesPerSec == 0))
            invalid(QStringLiteral("audio stream %1 has no channels or no sample rate")
                        .arg(stream.streamNumber));
    }
    // Exclusions are checked against the full set of stream numbers, so their order relative to
    // the streams does not matter.
    for (const auto& exclusion : profile.exclusions) {
        for (auto number : exclusion.streamNumbers) {
            if (!numbers.contains(number))
                invalid(QStringLiteral("the mutual exclusion names stream %1, which the profile "
                                       "does not have")
                            .arg(number));
        }
    }
}

WmProfile readWmProfileXml(const QString& xml)
{
    // Everything from the first zero character on is dropped, so "<profile/>" followed by a zero
    // and anything else reads as an empty profile.
    const qsizetype end = xml.indexOf(QChar(0));
    WmProfile profile = ProfileReader(end < 0 ? xml : xml.left(end)).read();
    checkWmProfile(profile);
    return profile;
}

QString writeWmProfileXml(const WmProfile& profile)
{
    checkWmProfile(profile);
    QString xml;
    QXmlStreamWriter out(&xml);
    out.setAutoFormatting(true);
    out.setAutoFormattingIndent(1);
    out.writeStartElement(QStringLiteral("profile"));
    out.writeAttribute(QStringLiteral("version"), QString::number(profile.version));
    // storageformat is always written as 1, and the reader does not read it back.
    out.writeAttribute(QStringLiteral("storageformat"), QStringLiteral("1"));
    out.writeAttribute(QStringLiteral("name"), xmlSafe(profile.name));
    out.writeAttribute(QStringLiteral("description"), xmlSafe(profile.description));
    for (const auto& stream : profile.streams)
        writeStreamConfig(out, stream);
    for (const auto& exclusion : profile.exclusions)
        writeMutualExclusion(out, exclusion);
    out.writeEndElement(); // profile
    return xml.trimmed();  // the writer starts every element on a new line, the first too
}

} // namespace kelvo
