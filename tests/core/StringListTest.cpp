/*
 * Checks that the list's lines and its joined text agree after each edit, and that each edit
 * notifies once.
 */
#include "platform/core/Exception.h"
#include "platform/core/TStringList.h"

#include <gtest/gtest.h>

using namespace nm;

TEST(TStringList, LinesAndTextStayInStep) {
    TStringList sl;
    int changes = 0;
    sl.setOnChange([&] { ++changes; });
    sl.add("select *");
    sl.add("from nm_cesan");
    EXPECT_EQ(sl.text(), QStringLiteral("select *\nfrom nm_cesan\n"));
    // All three kinds of line break split, and the blank line counts: a, b, c, empty, d.
    sl.setText("a\r\nb\rc\n\nd");
    ASSERT_EQ(sl.count(), 5);
    EXPECT_EQ(sl[1], QStringLiteral("b"));
    EXPECT_EQ(sl[3], QString());
    sl.deleteLine(0);
    EXPECT_EQ(sl[0], QStringLiteral("b"));
    EXPECT_EQ(sl.indexOf("C"), 1);
    EXPECT_THROW(sl.deleteLine(9), Exception);
    sl.clear();
    EXPECT_EQ(sl.count(), 0);
    EXPECT_EQ(sl.text(), QString());
    // Two adds, setText, deleteLine and clear; the failed deletion does not notify.
    EXPECT_EQ(changes, 5);
}
