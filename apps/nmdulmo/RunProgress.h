#pragma once
// What a report run shows on stderr while it goes, phase by phase (listing, working set,
// preparation, each export): on a terminal one line per phase, redrawn in place with a bar, the
// count and an estimate of the time left; when stderr is no terminal a few plain lines per
// phase; nothing at all when silent. It keeps each phase's time for --estadisticas.
//
// The run's thread only records where it is (begin, advance, end); on a terminal a drawing
// thread of its own redraws the line a few times a second, so that a phase that reports no
// steps (a statement, a report preparation without a page callback) still shows its time.

#include "data/Progreso.h"

#include <QElapsedTimer>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace nm::cli {

// The time left of a phase from its recent pace: the steps done over about the last
// `windowMs`, not the average since the phase began, which stays far too hopeful when the
// first steps are the quick ones (the first contracts of a preparation are).
class RecentRate {
public:
    explicit RecentRate(long long windowMs = 5000) : windowMs_(windowMs) {}
    void reset();
    // `done` steps at `ms` into the phase (calls in order of time).
    void sample(long long ms, int done);
    // The milliseconds left to reach `total`, or -1 while there is no pace to go by (too early,
    // nothing done yet, or nothing done over the whole window and before).
    long long remainingMs(long long ms, int done, int total) const;

private:
    struct Sample {
        long long ms;
        int done;
    };
    long long windowMs_;
    std::deque<Sample> samples_;
};

class RunProgress {
public:
    enum class Mode { Terminal, Lines, Silent };
    // Terminal when stderr is one (and TERM is not "dumb"), else Lines; Silent when asked for.
    static Mode modeFor(bool silent);

    explicit RunProgress(Mode mode);
    ~RunProgress();
    RunProgress(const RunProgress&) = delete;
    RunProgress& operator=(const RunProgress&) = delete;

    // Starts a phase of `total` steps counted in `unit` (0: not known ahead). A phase still
    // open ends first.
    void begin(const QString& name, int total = 0, const QString& unit = {});
    // The current phase's total, once it is known.
    void setTotal(int total, const QString& unit);
    // Steps done so far in the current phase.
    void advance(int done);
    // The report engine's page callback during preparation: pages prepared so far.
    void pagesPrepared(int prepared) { advance(prepared); }
    // A phase that only closes what was written while the run went on (an export fed page by
    // page during the preparation): its final line says "cerrado en", not "en", so the time
    // is not read as the time the file took.
    void beginClosing(const QString& name);
    // Ends the current phase; `result` follows its final line ("liquidacion.pdf, 4,1 MB").
    void end(const QString& result = {});

    // A line of its own, kept apart from the phase line: progress news (not when silent), or
    // what must be seen whatever the mode.
    void note(const QString& text);
    void always(const QString& text);

    // The working-set build's progress, as the data module asks for it: a phase of its own;
    // when the build ends, `next` starts (what follows the build in the run).
    std::unique_ptr<Progreso> workingSet(const QString& next);

    struct Phase {
        QString name;
        QString unit;
        int count = 0;
        long long nanoseconds = 0;
        bool closing = false; // see beginClosing
    };
    // The phases ended so far, in order.
    const std::vector<Phase>& phases() const { return phases_; }
    Mode mode() const { return mode_; }

    // "páginas" for any count but one, which is "página".
    static QString unitFor(long long count, const QString& unit);

    // The line of a phase as drawn on a terminal `width` columns wide; `leftMs` is the time
    // left (RecentRate), negative when there is none to give (exposed for tests).
    static QString terminalLine(const QString& name, const QString& unit, int done, int total,
                                long long elapsedMs, long long leftMs, bool final, int width,
                                bool closing = false);
    // The plain line of a phase (exposed for tests).
    static QString plainLine(const QString& name, const QString& unit, int done, int total,
                             long long elapsedMs, bool final, bool closing = false);

private:
    void drawLocked(bool final);
    void endLocked(const QString& result);
    void writeLocked(const QString& text);
    void clearLocked();
    void ticker();

    const Mode mode_;
    // A descriptor of its own on standard error: an export that silences the library it calls
    // (QuietStderr) silences the process's stderr, not the progress.
    int out_ = -1;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;

    bool open_ = false;
    Phase current_;
    int total_ = 0;
    std::atomic<int> done_{0};
    QElapsedTimer phaseTimer_;
    RecentRate rate_;
    int nextQuarter_ = 1;      // plain lines: the next quarter of a known total to report
    long long nextLineMs_ = 0; // plain lines: the next report of a long phase
    bool lineShown_ = false;   // terminal: a phase line is on screen
    std::vector<Phase> phases_;
};

} // namespace nm::cli
