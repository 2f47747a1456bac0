#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

namespace kelvo::fuzz::oracle {

// How the settings' values read, written from their rules apart from the
// program; nullopt for a text that does not read as the type.

// An optional sign and decimal digits that fit 64 bits, blanks around them.
std::optional<std::int64_t> plainInteger(const QString& text);
// A decimal number, with a point or a comma, blanks around it.
std::optional<double> plainNumber(const QString& text);
// A number (true unless zero), or true or false in any letter case.
std::optional<bool> plainBool(const QString& text);
// Hex bytes, two digits each, up to maxLength of them.
std::optional<QByteArray> plainHex(const QString& text, int maxLength);

} // namespace kelvo::fuzz::oracle
