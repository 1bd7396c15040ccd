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
#include <vector>

namespace {

using nm::cli::RecentRate;
using nm::cli::RunProgress;

TEST(RunProgress, TerminalLineHasBarCountPercentageAndEstimate) {
    const QString half =
        RunProgress::terminalLine(QStringLiteral("liquidacion.pdf"), QStringLiteral("páginas"),
                                  5000, 10000, 4000, 4000, false, 120);
    EXPECT_TRUE(half.startsWith(QStringLiteral("liquidacion.pdf")));
    EXPECT_TRUE(half.contains(QStringLiteral("[#######       ]"))) << half.toStdString();
    EXPECT_TRUE(half.contains(QStringLiteral("5.000/10.000 páginas 50 %")));
    EXPECT_TRUE(half.endsWith(QStringLiteral("50 %, faltan 4,0 s"))) << half.toStdString();

    const QString done =
        RunProgress::terminalLine(QStringLiteral("liquidacion.pdf"), QStringLiteral("páginas"),
                                  10000, 10000, 75000, -1, true, 120);
    EXPECT_TRUE(done.contains(QStringLiteral("[##############]")));
    EXPECT_TRUE(done.contains(QStringLiteral("10.000 de 10.000 páginas en 1 min 15 s")))
        << done.toStdString();
    EXPECT_FALSE(done.contains(QStringLiteral("faltan")));

    // Nothing counted yet: no estimate to give.
    const QString start =
        RunProgress::terminalLine(QStringLiteral("Conjunto de trabajo"),
                                  QStringLiteral("contratos"), 0, 10000, 900, -1, false, 120);
    EXPECT_TRUE(start.endsWith(QStringLiteral("0/10.000 contratos 0 %, 0,9 s")))
        << start.toStdString();
}

TEST(RunProgress, TerminalLineWithoutTotalShowsTimeAndFitsTheWidth) {
    const QString a = RunProgress::terminalLine(
        QStringLiteral("Preparación"), QStringLiteral("páginas"), 0, 0, 1200, -1, false, 120);
    const QString b = RunProgress::terminalLine(
        QStringLiteral("Preparación"), QStringLiteral("páginas"), 0, 0, 1700, -1, false, 120);
    EXPECT_TRUE(a.contains(QStringLiteral("====")));
    EXPECT_NE(a, b); // the block moves while the phase goes on
    EXPECT_TRUE(a.endsWith(QStringLiteral("1,2 s"))) << a.toStdString();
    EXPECT_FALSE(a.contains(QStringLiteral("0 páginas")));
    const QString narrow =
        RunProgress::terminalLine(QStringLiteral("liquidacion.pdf"), QStringLiteral("páginas"),
                                  5000, 10000, 4000, 4000, false, 40);
    EXPECT_EQ(narrow.size(), 39);
}

// A file written while the run went on says that its phase only closed it.
TEST(RunProgress, ClosingPhaseSaysClosed) {
    const QString line = RunProgress::terminalLine(QStringLiteral("liquidacion.pdf"), QString(), 0,
                                                   0, 100, -1, true, 120, true);
    EXPECT_TRUE(line.endsWith(QStringLiteral("] cerrado en 0,1 s"))) << line.toStdString();
    EXPECT_EQ(
        RunProgress::plainLine(QStringLiteral("liquidacion.pdf"), QString(), 0, 0, 100, true, true),
        QStringLiteral("liquidacion.pdf: cerrado en 0,1 s"));
}

// The time left from the recent pace. Each phase is `total` steps whose pace (steps a second)
// changes at the given seconds, sampled as the terminal line is drawn (every 150 ms).
struct Pace {
    double fromS, perS;
};

long long estimateAt(const std::vector<Pace>& paces, int total, double atS) {
    RecentRate rate;
    double done = 0;
    long long ms = 0;
    for (; ms <= static_cast<long long>(atS * 1000); ms += 10) {
        double perS = 0;
        for (const Pace& p : paces)
            if (ms >= p.fromS * 1000)
                perS = p.perS;
        done += perS / 100;
        if (ms % 150 == 0)
            rate.sample(ms, static_cast<int>(done));
    }
    return rate.remainingMs(ms - 10, static_cast<int>(done), total);
}

TEST(RecentRate, EstimatesFromTheRecentPace) {
    struct Case {
        const char* what;
        std::vector<Pace> paces;
        double atS;
        double expectedS; // < 0: no estimate
    };
    const Case cases[] = {
        {"steady", {{0, 50}}, 8, 12},
        // 80 steps in the first 2 s, then 10 a second: at 10 s the average since the start
        // (16 a second) would say 52 s left, the pace says 84 s.
        {"quick start, then slow", {{0, 40}, {2, 10}}, 10, 84},
        {"slow start, then quick", {{0, 5}, {4, 100}}, 10, 3.8},
        {"too early", {{0, 100}}, 0.3, -1},
        {"nothing done", {{0, 0}}, 4, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const long long left = estimateAt(c.paces, 1000, c.atS);
        if (c.expectedS < 0)
            EXPECT_EQ(left, -1);
        else
            EXPECT_NEAR(left / 1000.0, c.expectedS, c.expectedS * 0.1);
    }
}

// 300 steps in 3 s, then none: the estimate (7 s at that pace) keeps growing while the pause
// lasts, also once the window holds no step at all.
TEST(RecentRate, APauseSlowsTheEstimateDown) {
    const std::vector<Pace> paces{{0, 100}, {3, 0}};
    const long long at3 = estimateAt(paces, 1000, 3);
    const long long at6 = estimateAt(paces, 1000, 6);
    const long long at12 = estimateAt(paces, 1000, 12);
    EXPECT_NEAR(at3 / 1000.0, 7, 0.7);
    EXPECT_GT(at6, 2 * at3);
    EXPECT_GT(at12, 2 * at6);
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

// On a terminal, a run cut short (the session failed to start) clears its half-drawn line, so
// the error printed next stands alone.
TEST(RunProgress, ACutShortPhaseLeavesNoLineOnATerminal) {
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(pipeFds[1], STDERR_FILENO);
    ::close(pipeFds[1]);
    {
        RunProgress progress(RunProgress::Mode::Terminal);
        progress.begin(QStringLiteral("Sesión"));
    }
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    QByteArray got;
    char buf[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;)
        got.append(buf, n);
    ::close(pipeFds[0]);
    EXPECT_TRUE(got.contains("Sesi")) << got.toStdString();
    EXPECT_TRUE(got.endsWith("\r\x1b[K")) << got.toStdString();
    EXPECT_FALSE(got.contains('\n'));
}
