/*
 * Shows and times the phases of a run on standard error. The calling thread opens a phase, stores
 * its step count in an atomic and closes it, while a second thread wakes at intervals to draw or
 * print the same state. Everything else the two share is changed under mutex_, and methods ending
 * in Locked expect the caller to hold it already. Text is built by the static line functions and
 * leaves through writeLocked. A finished phase is kept in phases_ in every mode, so the timings
 * exist even when nothing is shown.
 */
#include "apps/nmdulmo/RunProgress.h"

#include <QByteArray>
#include <QLocale>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace nm::cli {

namespace {

constexpr int kBarWidth = 14;
constexpr int kNameWidth = 19;
// Plain lines: a phase shorter than this gets only its final line.
constexpr long long kQuietMs = 2000;
// Plain lines: a long phase with no known total says it is still going this often.
constexpr long long kStillGoingMs = 10000;

const QLocale& locale() {
    static const QLocale l(QLocale::Spanish, QLocale::Colombia);
    return l;
}

QString number(long long n) {
    return locale().toString(n);
}

// From one minute on the time is rounded to whole seconds first and then split, so 125400 ms
// becomes 125 s and reads "2 min 05 s".
QString duration(long long ms) {
    if (ms < 60000)
        return locale().toString(ms / 1000.0, 'f', 1) + QStringLiteral(" s");
    const long long s = (ms + 500) / 1000;
    return QStringLiteral("%1 min %2 s").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

// The unit agrees with the total when there is one, else with the count: 1 of 20 gives "1 de 20
// páginas", 1 alone gives "1 página".
QString counted(int done, int total, const QString& unit) {
    QString text =
        total > 0 ? QStringLiteral("%1 de %2").arg(number(done), number(total)) : number(done);
    if (!unit.isEmpty())
        text += u' ' + RunProgress::unitFor(total > 0 ? total : done, unit);
    return text;
}

int terminalWidth() {
#ifdef Q_OS_UNIX
    winsize ws{};
    // A failed query or a width of 20 columns or less falls back to 80. The width is asked again
    // at each draw, so a resized window is followed.
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 20)
        return ws.ws_col;
#endif
    return 80;
}

} // namespace

void RecentRate::reset() {
    samples_.clear();
}

void RecentRate::sample(long long ms, int done) {
    // A repeated count adds no sample, so the last sample keeps the time its count was first seen
    // and a pause does not fill the queue.
    if (samples_.empty() || samples_.back().done != done)
        samples_.push_back({ms, done});
    // Keep two samples at or before the window's start: the pace is measured from the later
    // one, or from the earlier when nothing was done since (a pause).
    while (samples_.size() > 2 && samples_[2].ms <= ms - windowMs_)
        samples_.pop_front();
}

long long RecentRate::remainingMs(long long ms, int done, int total) const {
    // Some steps and some time behind the estimate, or it means nothing.
    if (done <= 0 || done >= total || ms < 500)
        return -1;
    // From the last sample at or before the window's start that is behind the count now (the
    // phase's start while the window holds it all). "Now" is the far end, so a pause since
    // the last step slows the pace down as it lasts.
    Sample from{0, 0};
    for (const Sample& s : samples_) {
        // Samples are in time order, so the search can stop at the first one inside the window.
        // With a 5000 ms window at 10000 ms, 60 of 100 done and 30 done at 5000 ms, the pace is 30
        // steps in 5000 ms and the 40 left take 6666 ms.
        if (s.ms > ms - windowMs_ || s.done >= done)
            break;
        from = s;
    }
    const int steps = done - from.done;
    const long long span = ms - from.ms;
    if (steps <= 0 || span <= 0)
        return -1;
    return static_cast<long long>(static_cast<double>(span) * (total - done) / steps);
}

QString RunProgress::unitFor(long long count, const QString& unit) {
    // Only a final s is dropped, so a unit has to be a plural that loses nothing else in the
    // singular.
    return count == 1 && unit.endsWith(u's') ? unit.chopped(1) : unit;
}

RunProgress::Mode RunProgress::modeFor(bool silent) {
    if (silent)
        return Mode::Silent;
#ifdef Q_OS_UNIX
    const QByteArray term = qgetenv("TERM");
    if (isatty(STDERR_FILENO) && term != "dumb")
        return Mode::Terminal;
#endif
    return Mode::Lines;
}

RunProgress::RunProgress(Mode mode) : mode_(mode) {
#ifdef Q_OS_UNIX
    // If the duplicate fails, out_ is -1 and writeLocked uses standard error itself.
    out_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
#endif
    // The thread starts in the body, when all members are initialised, including those declared
    // after thread_ that ticker reads. Silent mode has no thread, hence the joinable test in the
    // destructor.
    if (mode_ != Mode::Silent)
        thread_ = std::thread([this] { ticker(); });
}

RunProgress::~RunProgress() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // A run cut short (an error on its way out): its half-drawn line goes, so the message
        // that follows stands alone and nothing looks as if it were still going.
        if (open_)
            clearLocked();
    }
    // Notified and joined with the mutex released, because ticker must take it again to see
    // stopping_ and leave. The descriptor is closed only after the join, when nobody can still
    // write to it.
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
#ifdef Q_OS_UNIX
    if (out_ >= 0)
        ::close(out_);
#endif
}

QString RunProgress::terminalLine(const QString& name, const QString& unit, int done, int total,
                                  long long elapsedMs, long long leftMs, bool final, int width,
                                  bool closing) {
    QString bar(kBarWidth, u' ');
    if (total > 0) {
        // Rounds down, so the bar is full only at the total: 7 of 20 fills 14 * 7 / 20 = 4 cells.
        // The clamp keeps a count beyond the total inside the bar.
        const int filled = static_cast<int>(static_cast<long long>(kBarWidth) *
                                            std::clamp(done, 0, total) / total);
        for (int i = 0; i < filled; ++i)
            bar[i] = u'#';
    } else if (final) {
        bar.fill(u'#');
    } else {
        // No total: a block that sweeps to and fro says the phase is alive.
        const int span = kBarWidth - 4;
        // One position per 100 ms over a cycle of 20: at 1200 ms step is 12 and the block sits at
        // 20 - 12 = 8. The largest position is 10, so its four cells end exactly at the bar's
        // edge.
        const int step = static_cast<int>((elapsedMs / 100) % (2 * span));
        const int at = step < span ? step : 2 * span - step;
        for (int i = 0; i < 4; ++i)
            bar[at + i] = u'=';
    }
    QString text = name.leftJustified(kNameWidth, u' ', true) + QStringLiteral(" [") + bar +
                   QStringLiteral("] ");
    if (total > 0) {
        text += final ? QStringLiteral("%1 de %2").arg(number(done), number(total))
                      : QStringLiteral("%1/%2").arg(number(done), number(total));
        text += u' ' + unit + u' ';
    } else if (!unit.isEmpty() && (done > 0 || final)) {
        text += number(done) + u' ' + unitFor(done, unit) + u' ';
    }
    if (final) {
        text +=
            (closing ? QStringLiteral("cerrado en ") : QStringLiteral("en ")) + duration(elapsedMs);
    } else if (total > 0) {
        text += QStringLiteral("%1 %").arg(100LL * std::clamp(done, 0, total) / total);
        if (leftMs >= 0 && done < total)
            text += QStringLiteral(", faltan ") + duration(leftMs);
        else
            text += QStringLiteral(", ") + duration(elapsedMs);
    } else {
        text += duration(elapsedMs);
    }
    // One column stays free. A line that wrapped could not be redrawn in place, since the carriage
    // return only reaches the start of the last row.
    if (text.size() >= width)
        text.truncate(width - 1);
    return text;
}

QString RunProgress::plainLine(const QString& name, const QString& unit, int done, int total,
                               long long elapsedMs, bool final, bool closing) {
    QString text = name + QStringLiteral(": ");
    // A phase that counts nothing (a statement, the session) shows its time only.
    if (total > 0 || (!unit.isEmpty() && (done > 0 || final))) {
        text += counted(done, total, unit);
        if (total > 0 && !final)
            text += QStringLiteral(" (%1 %)").arg(100LL * std::min(done, total) / total);
        text += final ? QStringLiteral(" en ") : QStringLiteral(", ");
    } else if (final && closing) {
        text += QStringLiteral("cerrado en ");
    }
    return text + duration(elapsedMs);
}

void RunProgress::begin(const QString& name, int total, const QString& unit) {
    {
        std::lock_guard lock(mutex_);
        if (open_)
            endLocked({});
        open_ = true;
        current_ = Phase{name, unit, 0, 0};
        total_ = std::max(0, total);
        done_ = 0;
        nextQuarter_ = 1;
        nextLineMs_ = kStillGoingMs;
        rate_.reset();
        phaseTimer_.start();
        if (mode_ == Mode::Terminal)
            drawLocked(false);
    }
    wake_.notify_all();
}

void RunProgress::beginClosing(const QString& name) {
    begin(name);
    std::lock_guard lock(mutex_);
    // Set after begin, which replaces current_ and would lose the mark. Only the final line reads
    // it, so the first drawing does not need it.
    current_.closing = true;
}

void RunProgress::setTotal(int total, const QString& unit) {
    std::lock_guard lock(mutex_);
    total_ = std::max(0, total);
    current_.unit = unit;
    // Quarters are measured against the total, so a new total starts them again.
    nextQuarter_ = 1;
}

void RunProgress::advance(int done) {
    // Relaxed order is enough, as no other data is published through the count. On a terminal the
    // call ends here without taking the mutex, and the drawing thread picks the count up.
    done_.store(done, std::memory_order_relaxed);
    if (mode_ != Mode::Lines || total_ <= 0)
        return;
    // Plain lines: the quarters of a long phase, each once.
    const int quarter = static_cast<int>(4LL * done / total_);
    // With 200 steps, 50 done is quarter 1. A jump past several quarters prints only the one
    // reached, and the fourth is left to the final line.
    if (quarter < nextQuarter_ || quarter >= 4)
        return;
    std::lock_guard lock(mutex_);
    const long long ms = phaseTimer_.elapsed();
    // Marked before the quiet test, so a quarter reached too early is dropped and not printed
    // late.
    nextQuarter_ = quarter + 1;
    if (ms < kQuietMs)
        return;
    writeLocked(plainLine(current_.name, current_.unit, done, total_, ms, false) + u'\n');
    // A quarter line also postpones the periodic one, which then comes only after ten seconds
    // without news.
    nextLineMs_ = ms + kStillGoingMs;
}

void RunProgress::end(const QString& result) {
    std::lock_guard lock(mutex_);
    if (open_)
        endLocked(result);
}

void RunProgress::endLocked(const QString& result) {
    current_.count = done_.load(std::memory_order_relaxed);
    current_.nanoseconds = phaseTimer_.nsecsElapsed();
    const long long ms = current_.nanoseconds / 1000000;
    const QString tail = result.isEmpty() ? QString() : QStringLiteral("  (") + result + u')';
    if (mode_ == Mode::Terminal) {
        drawLocked(true);
        writeLocked(tail + u'\n');
        // The newline has finished this line, so clearLocked must no longer erase it.
        lineShown_ = false;
    } else if (mode_ == Mode::Lines) {
        writeLocked(plainLine(current_.name, current_.unit, current_.count, total_, ms, true,
                              current_.closing) +
                    tail + u'\n');
    }
    phases_.push_back(current_);
    open_ = false;
}

void RunProgress::note(const QString& text) {
    if (mode_ == Mode::Silent)
        return;
    always(text);
}

// The phase line is erased, the text takes its place, and an open phase is drawn again below it.
void RunProgress::always(const QString& text) {
    std::lock_guard lock(mutex_);
    clearLocked();
    writeLocked(text + u'\n');
    if (open_ && mode_ == Mode::Terminal)
        drawLocked(false);
}

void RunProgress::drawLocked(bool final) {
    const int done = done_.load(std::memory_order_relaxed);
    const long long ms = phaseTimer_.elapsed();
    // Sampling happens only here, at each draw, so the estimate of time left exists on a terminal
    // only.
    rate_.sample(ms, done);
    const QString line = terminalLine(current_.name, current_.unit, done, total_, ms,
                                      total_ > 0 ? rate_.remainingMs(ms, done, total_) : -1, final,
                                      terminalWidth(), current_.closing);
    // Returns to column one and erases to the end of the line, or the tail of a longer earlier
    // line would remain.
    writeLocked(QStringLiteral("\r\x1b[K") + line);
    lineShown_ = true;
}

void RunProgress::clearLocked() {
    if (mode_ == Mode::Terminal && lineShown_) {
        writeLocked(QStringLiteral("\r\x1b[K"));
        lineShown_ = false;
    }
}

void RunProgress::writeLocked(const QString& text) {
    const QByteArray bytes = text.toUtf8();
#ifdef Q_OS_UNIX
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        // A write may take only part of the bytes or be interrupted by a signal, so the loop goes
        // on from where the last one stopped.
        const ssize_t n = ::write(out_ >= 0 ? out_ : STDERR_FILENO, p, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // stderr closed: progress is not worth failing the run for
        p += n;
        left -= n;
    }
#else
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
#endif
}

void RunProgress::ticker() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        // The wait releases the mutex, which lets the run's thread work between draws. begin wakes
        // it early, and any wake-up just checks the state again.
        wake_.wait_for(lock, std::chrono::milliseconds(mode_ == Mode::Terminal ? 150 : 1000));
        if (stopping_ || !open_)
            continue;
        if (mode_ == Mode::Terminal) {
            drawLocked(false);
        } else {
            const long long ms = phaseTimer_.elapsed();
            // Checked about once a second, and for phases with a known total too when their
            // quarters are slow in coming.
            if (ms >= nextLineMs_) {
                writeLocked(plainLine(current_.name, current_.unit,
                                      done_.load(std::memory_order_relaxed), total_, ms, false) +
                            u'\n');
                nextLineMs_ = ms + kStillGoingMs;
            }
        }
    }
}

namespace {

// The data module's working-set loop, as phase steps.
class WorkingSetProgress : public Progreso {
public:
    WorkingSetProgress(RunProgress& run, QString next) : run_(run), next_(std::move(next)) {}
    void Inicializar(int pInMaximo) override {
        run_.begin(QStringLiteral("Conjunto de trabajo"), pInMaximo, QStringLiteral("contratos"));
        done_ = 0;
    }
    void Siguiente(const QString&) override { run_.advance(++done_); }
    bool gBoCancel() const override { return false; }
    void Finalizar() override {
        run_.end();
        if (!next_.isEmpty())
            run_.begin(next_, 0, QStringLiteral("páginas"));
    }

private:
    RunProgress& run_;
    QString next_;
    int done_ = 0;
};

} // namespace

std::unique_ptr<Progreso> RunProgress::workingSet(const QString& next) {
    return std::make_unique<WorkingSetProgress>(*this, next);
}

} // namespace nm::cli
