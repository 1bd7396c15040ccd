/*
 * Checks how named parameters are found in SQL text, both as a list of distinct names and as the
 * position of each marker.
 */
#include "platform/db/ParamMarkers.h"

#include <gtest/gtest.h>

using namespace nm;

TEST(ParamMarkers, NamesInOrderOfFirstAppearanceSkippingQuotesCommentsAndCasts) {
    // Names match without regard to case and keep their first spelling, so :codempr and :CODEMPR
    // yield one entry.
    struct Case {
        const char* statement;
        QStringList names;
    } cases[] = {
        {"select * from t where a = :A and b =:B", {"A", "B"}},
        {"where x >= :FECINIC and y <= :FECFINA union where x >= :FECINIC and y <= :FECFINA",
         {"FECINIC", "FECFINA"}},
        {"where obs like '%:NOPE%' and a = :SI", {"SI"}},
        {"where obs = 'it''s :NOPE' and a = :SI", {"SI"}},
        {"select fec::date, \":quoted\" from t where a = :p1", {"p1"}},
        {"select 1 -- :comentario\n from t /* :otro */ where a = :real", {"real"}},
        {"where a = :codempr and b = :CODEMPR", {"codempr"}},
        {"select '10:30' as h from t", {}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParamNamesOf(QString::fromUtf8(c.statement)), c.names) << c.statement;
}

TEST(ParamMarkers, PositionsCoverColonAndName) {
    const QString sql = QStringLiteral("a = :X and b = :X");
    const auto markers = FindParamMarkers(sql);
    // Unlike the name list, markers repeat: X occurs twice, at 4 and 15. The size is asserted
    // first because the lines below index both.
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_EQ(sql.mid(markers[0].start, markers[0].length), QStringLiteral(":X"));
    EXPECT_EQ(markers[1].start, 15);
}
