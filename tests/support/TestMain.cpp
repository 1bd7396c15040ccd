// The main of the test binaries: a widget application (offscreen under ctest) with the module's
// display name. Linked with the server (nm_test_main), the application server is registered too,
// so that every connection of the tests reaches a real database; the platform's own tests
// (nm_test_main_platform) stay below the server.

#include <QApplication>
#include <gtest/gtest.h>

#ifdef NM_TEST_MAIN_SERVER
#include "server/SqlAppServer.h"
#endif

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The build lists the tests for ctest right after linking, where there may be no display and
    // no offscreen platform asked for: listing runs no test and needs no application.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Velnar Nómina"));
#ifdef NM_TEST_MAIN_SERVER
    nm::registerSqlAppServer();
#endif
    return RUN_ALL_TESTS();
}
