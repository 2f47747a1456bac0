#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace kelvo {

// The ID3v1 genres with the Winamp extensions, numbers 0 to 147.
struct Genre
{
    int number;
    QString name;
};

inline constexpr int kGenreOther = 12;

// In number order.
std::vector<Genre> genreList();
// By name, ignoring case, each name keeping its number: the order the tag
// editor offers them in.
std::vector<Genre> sortedGenreList();

} // namespace kelvo
