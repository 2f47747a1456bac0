/*
 * The genre list for the station settings, with the decades first and then the rest in
 * alphabetical order.
 */
#include "broadcaster/shell/ui/common/StationDirectory.h"

namespace kelvo {

const QStringList& stationGenres()
{
    // The list is built on the first call and kept for the rest of the program, so the returned
    // reference stays valid. It holds 49 entries.
    static const QStringList genres = {
        "60s",    "70s",    "80s",       "90s",       "00s",     "Alternative", "Ambient",
        "Blues",  "Celtic", "Christian", "Classical", "College", "Comedy",      "Country",
        "Dance",  "Disco",  "Eclectic",  "Euro",      "Folk",    "Funk",        "Game",
        "Gospel", "Goth",   "Hip-Hop",   "House",     "Indie",   "Industrial",  "Jazz",
        "Jungle", "Latin",  "Metal",     "News",      "Oldies",  "Pop",         "Punk",
        "R&B",    "Rap",    "Reggae",    "Rock",      "Ska",     "Soul",        "Soundtrack",
        "Sports", "Talk",   "Techno",    "Top40",     "Trance",  "Various",     "World"};
    return genres;
}

} // namespace kelvo
