/*
 * Generates library rows from hash draws on the row index alone, so any row can be rebuilt by
 * itself and in any order. The constructor turns the artist count into a normalised cumulative
 * table; row() draws a uniform number, finds the artist's rank in that table, builds the name from
 * draws on the rank, and fills a blank record field by field through put(). Text is written in
 * UTF-8 here and stored as Windows-1252 bytes by text().
 */
#include "tools/demodata/LibraryRows.h"

#include "platform/core/Cp1252.h"

#include <QString>
#include <algorithm>
#include <array>
#include <cmath>

namespace kelvo::demo {
namespace {

// How steeply the rows fall off with an artist's rank.
constexpr double kSkew = 0.9;

// Scrambles all 64 bits, so inputs that differ in one bit give unrelated outputs; word() also
// chains it to get fresh values from one seed.
std::uint64_t mix(std::uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// The draw number n for row or artist i, independent of every other draw.
std::uint64_t draw(std::uint32_t i, std::uint32_t n)
{
    // Shifting i by 8 leaves the low byte for n, so for draw numbers below 256 each (i, n) pair
    // feeds mix a different input.
    return mix((std::uint64_t(i) << 8) ^ n);
}

QByteArray text(const char* utf8)
{
    return cp1252::encode(QString::fromUtf8(utf8));
}

template <std::size_t N> QByteArray pick(const std::array<const char*, N>& words, std::uint64_t h)
{
    return text(words[h % N]);
}

// Initials as often as a station's artists start with them: all of A to Z,
// and the Windows-1252 capitals of its Nordic, French and German names.
struct Initial
{
    const char* letter;
    int weight;
};
constexpr std::array<Initial, 32> kInitials = {{
    {"A", 50}, {"B", 80}, {"C", 70},  {"D", 60}, {"E", 20}, {"F", 30}, {"G", 40}, {"H", 40},
    {"I", 10}, {"J", 50}, {"K", 40},  {"L", 50}, {"M", 80}, {"N", 30}, {"O", 20}, {"P", 50},
    {"Q", 3},  {"R", 50}, {"S", 100}, {"T", 90}, {"U", 7},  {"V", 20}, {"W", 30}, {"X", 2},
    {"Y", 8},  {"Z", 8},  {"Ö", 3},   {"É", 3},  {"Å", 2},  {"Ø", 2},  {"Ü", 1},  {"Ç", 1},
}};
constexpr std::array<const char*, 14> kVowels = {"a", "e", "i", "o", "u", "a", "e",
                                                 "o", "ä", "ö", "é", "ø", "å", "y"};
constexpr std::array<const char*, 16> kConsonants = {"r", "l",  "n",  "m",  "s",  "t",  "k",  "v",
                                                     "d", "br", "st", "nd", "ss", "ll", "rt", "ñ"};
constexpr std::array<const char*, 16> kFirstNames = {
    "José", "Zoë",  "Bjørn", "Françoise", "Søren", "Ana",   "Mike",  "Chloé",
    "Jörg", "Inès", "Paul",  "Noémie",    "Åsa",   "Peter", "Linda", "Renée"};
constexpr std::array<const char*, 24> kWords = {
    "Café",  "Noche", "Über", "Señorita", "Corazón", "Été",   "Fjörd",  "Liebe",
    "Love",  "Night", "Rain", "Summer",   "Heart",   "Dream", "Road",   "Fire",
    "Ocean", "Blue",  "Gold", "Dancing",  "Mañana",  "Rêve",  "Straße", "Smörgås"};
constexpr std::array<const char*, 6> kOtherTypes = {"Jingle", "Commercial", "Promotion",
                                                    "Report", "Station ID", "Bed"};
constexpr std::array<const char*, 6> kComments = {"Rotation A", "Rotation B", "Gold",
                                                  "New",        "Request",    "Live take"};

// Builds a word of one to three syllables after the initial; a consonant initial takes a bare
// vowel first, a vowel initial takes consonant and vowel, so letters alternate. For example, B
// with h % 3 == 1 gives B, a vowel, a consonant, a vowel, then a closing consonant when bit 16 of
// the last h is set.
QByteArray word(std::uint64_t h, const QByteArray& initial)
{
    QByteArray w = initial;
    // Capital vowels, the Windows-1252 ones as their bytes.
    const bool vowelFirst = QByteArray("AEIOUY\xD6\xC9\xC5\xD8\xDC").contains(initial.at(0));
    const int syllables = 1 + int(h % 3);
    for (int s = 0; s < syllables; ++s) {
        h = mix(h);
        if (vowelFirst || s > 0)
            w += text(kConsonants[h % kConsonants.size()]);
        w += text(kVowels[(h >> 8) % kVowels.size()]);
    }
    if ((h >> 16) % 2)
        w += text(kConsonants[(h >> 20) % kConsonants.size()]);
    return w;
}

// Weighted pick: the weights sum to 1050, at falls in 0..1049, and weights are subtracted until at
// fits; at 60 passes A (50) with 10 left and lands on B.
QByteArray initialFor(std::uint64_t h)
{
    int total = 0;
    for (const Initial& i : kInitials)
        total += i.weight;
    int at = int(h % std::uint64_t(total));
    for (const Initial& i : kInitials) {
        if (at < i.weight)
            return text(i.letter);
        at -= i.weight;
    }
    return "S";
}

// Zero-padded hh:mm:ss; 125 gives 00:02:05.
QByteArray timeOf(int seconds)
{
    return QByteArray::number(seconds / 3600).rightJustified(2, '0') + ':' +
           QByteArray::number(seconds / 60 % 60).rightJustified(2, '0') + ':' +
           QByteArray::number(seconds % 60).rightJustified(2, '0');
}

} // namespace

LibraryRows::LibraryRows(const dbase::DbfHeader& header, std::uint32_t artists) : m_header(header)
{
    m_cumulative.reserve(std::max<std::uint32_t>(artists, 1));
    double sum = 0;
    // An artist count of zero is treated as one, so the table is never empty and lower_bound in
    // row() always finds an entry.
    for (std::uint32_t r = 1; r <= std::max<std::uint32_t>(artists, 1); ++r)
        m_cumulative.push_back(sum += 1.0 / std::pow(double(r), kSkew));
    // Dividing by the total makes the last entry exactly 1.0; with three artists the shares 1,
    // 0.536 and 0.372 become about 0.524, 0.805 and 1.0.
    for (double& c : m_cumulative)
        c /= sum;
}

// Draws on the rank rather than the row, so every row of one artist carries the same name; a
// quarter of names take a first name, a quarter join two words with &, and half join two words
// with a space.
QByteArray LibraryRows::artistName(std::uint32_t rank) const
{
    const QByteArray initial = initialFor(draw(rank, 1));
    QByteArray name = word(draw(rank, 2), initial);
    switch (draw(rank, 3) % 4) {
    case 0:
        return name + ", " + pick(kFirstNames, draw(rank, 4));
    case 1:
        return name + " & " + word(draw(rank, 5), initialFor(draw(rank, 6)));
    default:
        return name + ' ' + word(draw(rank, 7), initialFor(draw(rank, 8)));
    }
}

void LibraryRows::put(QByteArray& record, int field, const QByteArray& value) const
{
    const auto f = std::size_t(field);
    // Cuts the value to the field's length and replaces exactly that many bytes, so the record
    // keeps recordLength bytes and a shorter value leaves spaces as padding.
    const QByteArray cell = value.left(m_header.fields[f].length);
    record.replace(m_header.offsets[f], cell.size(), cell);
}

QByteArray LibraryRows::row(std::uint32_t i) const
{
    QByteArray record(m_header.recordLength, ' ');
    // The top 53 bits over 2^53 give u in [0, 1); with the three-artist table above, u = 0.6 stops
    // at 0.805, so rank 2.
    const double u = double(draw(i, 0) >> 11) / double(std::uint64_t(1) << 53);
    const auto rank = std::uint32_t(std::lower_bound(m_cumulative.begin(), m_cumulative.end(), u) -
                                    m_cumulative.begin() + 1);
    const QByteArray artist = artistName(rank);
    const QByteArray title = pick(kWords, draw(i, 1)) + ' ' + pick(kWords, draw(i, 2)) +
                             (draw(i, 3) % 3 == 0 ? ' ' + pick(kWords, draw(i, 4)) : QByteArray());
    // Lengths run from 120 to 419 seconds; about eight rows in ten are Music, and years span 1960
    // to 2026.
    const int seconds = 120 + int(draw(i, 5) % 300);
    const bool music = draw(i, 6) % 10 < 8;
    const int year = 1960 + int(draw(i, 7) % 67);
    put(record, 0, artist);
    put(record, 1, title);
    put(record, 2, timeOf(seconds));
    put(record, 3, music ? QByteArray("Music") : pick(kOtherTypes, draw(i, 8)));
    put(record, 4, "Music\\" + artist + '\\' + title + ' ' + QByteArray::number(i) + ".mp3");
    put(record, 5, pick(kWords, draw(i, 9)) + ' ' + pick(kWords, draw(i, 10)));
    put(record, 6, QByteArray::number(year));
    put(record, 7, pick(kComments, draw(i, 11)));
    put(record, 8, draw(i, 12) % 3 == 0 ? "S" : "F");
    put(record, 9, timeOf(int(draw(i, 13) % 30)));
    put(record, 10, timeOf(0));
    put(record, 11, QByteArray::number(draw(i, 14) % 5));
    // This time lies 5 to 14 seconds before the row's length, so it stays between 106 and 414
    // seconds.
    put(record, 12, timeOf(seconds - 5 - int(draw(i, 15) % 10)));
    put(record, 13, QByteArray::number(1 + draw(i, 16) % 9));
    put(record, 14,
        "Added to Database: " + QByteArray::number(1 + draw(i, 17) % 12) + '/' +
            QByteArray::number(1 + draw(i, 18) % 28) + '/' + QByteArray::number(year));
    return record;
}

} // namespace kelvo::demo
