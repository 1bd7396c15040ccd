// The progress line a report run draws on a terminal and the plain lines it writes otherwise.

#include "apps/nmdulmo/RunProgress.h"
#include "platform/report/QuietStderr.h"

#include <chrono>
#include <cstdio>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <unistd.h>

namespace {

using nm::cli::RunProgress;

TEST(RunProgress, TerminalLineHasBarCountPercentageAndEstimate) {
    const QString half =
        RunProgress::terminalLine(QStringLiteral("liquidacion.pdf"), QStringLiteral("páginas"),
                                  5000, 10000, 4000, false, 120);
    EXPECT_TRUE(half.startsWith(QStringLiteral("liquidacion.pdf")));
    EXPECT_TRUE(half.contains(QStringLiteral("[#######       ]"))) << half.toStdString();
    EXPECT_TRUE(half.contains(QStringLiteral("5.000/10.000 páginas 50 %")));
    // As fast again for the other half.
    EXPECT_TRUE(half.endsWith(QStringLiteral("50 %, faltan 4,0 s"))) << half.toStdString();

    const QString done =
        RunProgress::terminalLine(QStringLiteral("liquidacion.pdf"), QStringLiteral("páginas"),
                                  10000, 10000, 75000, true, 120);
    EXPECT_TRUE(done.contains(QStringLiteral("[##############]")));
    EXPECT_TRUE(done.contains(QStringLiteral("10.000 de 10.000 páginas en 1 min 15 s")))
        << done.toStdString();
    EXPECT_FALSE(done.contains(QStringLiteral("faltan")));

    // Nothing counted yet: no estimate to give.
    const QString start =
        RunProgress::terminalLine(QStringLiteral("Conjunto de trabajo"),
                                  QStringLiteral("contratos"), 0, 10000, 900, false, 120);
    EXPECT_TRUE(start.endsWith(QStringLiteral("0/10.000 contratos 0 %, 0,9 s")))
        << start.toStdString();
}

TEST(RunProgress, TerminalLineWithoutTotalShowsTimeAndFitsTheWidth) {
    const QString a = RunProgress::terminalLine(QStringLiteral("Preparación"),
                                                QStringLiteral("páginas"), 0, 0, 1200, false, 120);
    const QString b = RunProgress::terminalLine(QStringLiteral("Preparación"),
                                                QStringLiteral("páginas"), 0, 0, 1700, false, 120);
    EXPECT_TRUE(a.contains(QStringLiteral("====")));
    EXPECT_NE(a, b); // the block moves while the phase goes on
    EXPECT_TRUE(a.endsWith(QStringLiteral("1,2 s"))) << a.toStdString();
    EXPECT_FALSE(a.contains(QStringLiteral("0 páginas")));
    const QString narrow = RunProgress::terminalLine(
        QStringLiteral("liquidacion.pdf"), QStringLiteral("páginas"), 5000, 10000, 4000, false, 40);
    EXPECT_EQ(narrow.size(), 39);
}

TEST(RunProgress, PlainLines) {
    struct Case {
        QString unit;
        int done, total;
        long long ms;
        bool final;
        const char* expected;
    };
    const Case cases[] = {
        {QStringLiteral("contratos"), 2500, 10000, 3000, false,
         "Fase: 2.500 de 10.000 contratos (25 %), 3,0 s"},
        {QStringLiteral("contratos"), 10000, 10000, 12345, true,
         "Fase: 10.000 de 10.000 contratos en 12,3 s"},
        {QStringLiteral("páginas"), 0, 0, 20000, false, "Fase: 20,0 s"},
        {QStringLiteral("páginas"), 9221, 0, 20466, true, "Fase: 9.221 páginas en 20,5 s"},
        {QString(), 0, 0, 800, true, "Fase: 0,8 s"},
        {QStringLiteral("páginas"), 1, 0, 10, true, "Fase: 1 página en 0,0 s"},
        {QStringLiteral("páginas"), 1, 1, 10, true, "Fase: 1 de 1 página en 0,0 s"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            RunProgress::plainLine(QStringLiteral("Fase"), c.unit, c.done, c.total, c.ms, c.final),
            QString::fromUtf8(c.expected));
}

} // namespace

// An export silences what its own thread prints through stderr while its library runs (on a
// thread of its own, while the run goes on): the progress lines, what other threads print and
// Qt's messages still reach the terminal, and the thread's stderr comes back once the outermost of
// nested quiet scopes ends.
TEST(RunProgress, LinesReachStderrWhileAnExportSilencesIt) {
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(pipeFds[1], STDERR_FILENO);
    ::close(pipeFds[1]);
    {
        RunProgress progress(RunProgress::Mode::Lines);
        std::promise<void> quiet, shown;
        std::thread exporter([&] {
            {
                const nm::QuietStderr outer;
                {
                    const nm::QuietStderr inner;
                    std::fprintf(stderr, "oculto\n");
                }
                std::fprintf(stderr, "oculto tras el anidado\n");
                quiet.set_value();
                shown.get_future().wait();
            }
            std::fprintf(stderr, "de vuelta\n");
        });
        quiet.get_future().wait();
        progress.always(QStringLiteral("visible mientras se exporta"));
        std::fprintf(stderr, "otro hilo\n");
        qWarning("aviso de Qt");
        shown.set_value();
        exporter.join();
    }
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    QByteArray got;
    char buf[256];
    for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;)
        got.append(buf, n);
    ::close(pipeFds[0]);
    EXPECT_EQ(got, QByteArray("visible mientras se exporta\notro hilo\naviso de Qt\nde vuelta\n"));
}
