#include "server/StatementScanner.h"

#include "platform/db/ParamMarkers.h"

#include <gtest/gtest.h>

namespace nm::test {
namespace {

struct ScanCase {
    const char* statement;
    const char* text;
    QStringList names;
};

TEST(StatementScanner, MarkersBecomePositionsAndTheRestStaysAsItIs) {
    const ScanCase cases[] = {
        {"select * from t where a = :A and b =:B",
         "select * from t where a = ? and b =?",
         {"A", "B"}},
        {"x >= :FECINIC union y >= :FECINIC", "x >= ? union y >= ?", {"FECINIC", "FECINIC"}},
        {"where s = ':NOT' and d = \"col:X\" and e = :E",
         "where s = ':NOT' and d = \"col:X\" and e = ?",
         {"E"}},
        {"where s = 'it''s :NOT' and e = :E", "where s = 'it''s :NOT' and e = ?", {"E"}},
        {"select d::date from t where a = :a_1", "select d::date from t where a = ?", {"a_1"}},
        // Comments keep their colons away from the driver's own placeholders.
        {"select 1 -- :NOT\n, :B /* :NOT */", "select 1 -- : NOT\n, ? /* : NOT */", {"B"}},
        {"a = : b and c = 'open :X", "a = : b and c = 'open :X", {}},
        {"(COD_EMPR = :PSM_COD_EMPR)", "(COD_EMPR = ?)", {"PSM_COD_EMPR"}},
        // A colon before a digit is text: array slices, times outside quotes.
        {"a = :A and b = x[1:2] and c < :1", "a = ? and b = x[1: 2] and c < : 1", {"A"}},
        {"where h = 10:30 and e = :_E1", "where h = 10: 30 and e = ?", {"_E1"}},
        {"where s = '1:2' and c = \"x:1\"", "where s = '1:2' and c = \"x:1\"", {}},
    };
    for (const ScanCase& c : cases) {
        const ScannedStatement s = scanStatement(QString::fromUtf8(c.statement));
        EXPECT_EQ(s.text, QString::fromUtf8(c.text)) << c.statement;
        EXPECT_EQ(s.names, c.names) << c.statement;
    }
}

TEST(StatementScanner, ASemicolonFollowedByAnotherStatementIsSeen) {
    const std::pair<const char*, bool> cases[] = {
        {"select 1", false},
        {"select 1;", false},
        {"select 1 ;  \n -- fin\n /* nada */ ;", false},
        {"select ';' as s, \"a;b\" from t -- ; select 2\n", false},
        {"select 1; select 2", true},
        {"select a from t where (a > 0); delete from t where (1=1)", true},
        {"select 1;/* */select 2", true},
    };
    for (const auto& [statement, several] : cases)
        EXPECT_EQ(scanStatement(QString::fromUtf8(statement)).several, several) << statement;
}

TEST(StatementScanner, BindsExactlyTheMarkersTheDatasetFinds) {
    const char* statements[] = {
        "a = :A and b = :1 and c = :_c and d = :d9",
        "where s = 'it''s :NOT' and e = :E and f = \"x:Y\"",
        "select d::date, :B::text from t -- :C\n where x = :D /* :E */",
        "unclosed ' :X",
        "a = :A\nand b = :\u00d1ANDU",
        "::x :: :y",
    };
    for (const char* statement : statements) {
        const QString s = QString::fromUtf8(statement);
        QStringList found;
        for (const ParamMarker& m : FindParamMarkers(s))
            found << m.name;
        EXPECT_EQ(scanStatement(s).names, found) << statement;
    }
}

} // namespace
} // namespace nm::test
