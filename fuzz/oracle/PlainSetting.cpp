/*
 * Decides whether a setting's saved text is an acceptable result of loading a stored text, by the
 * settings' rules and independently of the program. Each SettingKind maps to one check. The
 * integer kinds share savedInteger, each with its own Range and, for WholeFrames, rounding to
 * whole frames; Boolean and Number have their own tests, and Text must come back unchanged. Stored
 * texts are read with the plain readers from PlainValues.
 */
#include "fuzz/oracle/PlainSetting.h"

#include "fuzz/oracle/PlainValues.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace kelvo::fuzz::oracle {
namespace {

struct Range
{
    std::int64_t lowest;
    std::int64_t highest;
    // Both ends are inclusive.
    bool holds(std::int64_t value) const { return value >= lowest && value <= highest; }
};

// A number the kind holds, written as the program writes it.
bool ownInteger(const QString& saved, Range range)
{
    // The saved text must be the canonical decimal form, so "+5" and " 5" fail even though
    // plainInteger reads them.
    const auto value = plainInteger(saved);
    return value && range.holds(*value) && QString::number(*value) == saved;
}

constexpr Range kInt32{std::numeric_limits<std::int32_t>::min(),
                       std::numeric_limits<std::int32_t>::max()};

struct IntegerRule
{
    Range range;
    bool wholeFrames = false;
};

bool savedInteger(const IntegerRule& rule, const QString& stored, const QString& saved)
{
    const auto value = plainInteger(stored);
    // A stored value in range must be saved in canonical form. For WholeFrames it is first cut
    // toward zero to a multiple of four, so 10 saves as 8 and -6 as -4.
    if (value && rule.range.holds(*value))
        return saved == QString::number(rule.wholeFrames ? *value / 4 * 4 : *value);
    // For any other stored text, keeping it exactly, or rewriting a 64-bit number it held in
    // canonical form, passes.
    if (saved == stored || (value && saved == QString::number(*value)))
        return true;
    // Only a stored text that is not an integer at all may be replaced, and then by any in-range
    // canonical number.
    return !value && ownInteger(saved, rule.range);
}

bool savedNumber(const QString& stored, const QString& saved)
{
    const auto number = plainNumber(saved);
    const auto value = plainNumber(stored);
    // A stored text that is not a number may become any number or stay as it was.
    if (!value)
        return number.has_value() || saved == stored;
    if (!number)
        return false;
    // NaN matches only NaN.
    if (std::isnan(*value) || std::isnan(*number))
        return std::isnan(*value) && std::isnan(*number);
    // Otherwise the two values must agree within a relative 1e-14, so a value written with fifteen
    // significant digits still matches.
    return *value == *number ||
           std::abs(*value - *number) <= 1e-14 * std::max(std::abs(*value), std::abs(*number));
}

} // namespace

bool savedAsStored(SettingKind kind, const QString& stored, const QString& saved)
{
    switch (kind) {
    case SettingKind::Text:
        return saved == stored;
    case SettingKind::Integer:
        return savedInteger({kInt32}, stored, saved);
    case SettingKind::Unsigned:
        return savedInteger({{0, std::numeric_limits<std::uint32_t>::max()}}, stored, saved);
    case SettingKind::WholeFrames:
        return savedInteger({kInt32, true}, stored, saved);
    case SettingKind::Byte:
        return savedInteger({{0, 255}}, stored, saved);
    case SettingKind::Boolean: {
        const auto flag = plainBool(stored);
        // A readable stored flag must be saved as -1 for true or 0 for false; an unreadable one
        // may become either.
        if (flag)
            return saved == QLatin1String(*flag ? "-1" : "0");
        return saved == QLatin1String("-1") || saved == QLatin1String("0");
    }
    case SettingKind::Number:
        return savedNumber(stored, saved);
    }
    // Reached only for a value outside the enumerators.
    return false;
}

bool savedAsStored(Offered offered, const QString& stored, const QString& saved)
{
    // The window's bounds form the range, with no frame rounding, so an offered value outside them
    // must be kept as stored.
    return savedInteger({{offered.lowest, offered.highest}}, stored, saved);
}

} // namespace kelvo::fuzz::oracle
