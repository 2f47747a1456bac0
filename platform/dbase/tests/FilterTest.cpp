/*
 * Checks that filters built from compare, beginsWith, group, both and either render to the
 * expected filter text, and that a built filter keeps its tree for callers to inspect.
 */
#include "platform/dbase/Filter.h"

#include <gtest/gtest.h>

namespace kelvo::dbase {
namespace {

TEST(FilterTest, TextReproducesTheProgramsFilterTexts)
{
    // beginsWith stores its value with a trailing *, a single quote is doubled (it's gives
    // 'it''s*'), a backslash passes through unchanged, both joins with upper-case AND and either
    // with lower-case or, and an empty Filter renders as empty text.
    const std::vector<std::pair<Filter, QString>> cases = {
        {Filter::both(Filter::group(Filter::compare("TYPE", "Music")),
                      Filter::group(Filter::group(Filter::beginsWith("TITLE", "B")))),
         "(TYPE='Music') AND ((TITLE='B*'))"},
        {Filter::either(Filter::group(Filter::beginsWith("ARTIST", "it's")),
                        Filter::group(Filter::beginsWith("TITLE", "it's"))),
         "(ARTIST='it''s*') or (TITLE='it''s*')"},
        {Filter::group(Filter::compare("MPNAME", "Rock\\Don't.mp3")),
         "(MPNAME='Rock\\Don''t.mp3')"},
        {Filter::compare("TYPE", "New"), "TYPE='New'"},
        {Filter(), ""},
    };
    for (const auto& [filter, text] : cases)
        EXPECT_EQ(filter.text(), text);
}

TEST(FilterTest, StructureIsKeptForCallersThatInspectIt)
{
    const Filter f =
        Filter::both(Filter::compare("TYPE", "Music"), Filter::beginsWith("TITLE", "B"));
    EXPECT_EQ(f.kind(), Filter::Kind::And);
    EXPECT_EQ(f.left().field(), "TYPE");
    EXPECT_EQ(f.right().constant(), "B*");
}

} // namespace
} // namespace kelvo::dbase
