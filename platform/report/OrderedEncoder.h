#pragma once
// An exporter's work on each page spread over a few threads, its results written in page order
// by one writer thread: turning pages into text or compressing them runs side by side, and the
// file still gets the pages in order. Bounded: a page waits to be handed over while too many
// results are pending, so memory stays flat however long the report.

#include <QByteArray>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace nm {

class OrderedEncoder {
public:
    using Encode = std::function<QByteArray()>;
    using Write = std::function<void(const QByteArray&)>; // on the writer thread

    // `threads` encoders (at least 1) and one writer that hands each result to `write`.
    OrderedEncoder(int threads, Write write, size_t pending = 16);
    ~OrderedEncoder(); // stops without writing what is left
    OrderedEncoder(const OrderedEncoder&) = delete;
    OrderedEncoder& operator=(const OrderedEncoder&) = delete;

    // Raises the first failure of an encoder or of the writer, once seen.
    void submit(Encode encode);
    // Waits until every result is written; raises the first failure.
    void finish();
    // Drops what is pending and stops the threads; safe to call more than once.
    void stop() noexcept;

private:
    struct Job {
        Encode encode;
        QByteArray result;
        bool done = false;
    };
    void encoderLoop();
    void writerLoop();
    void rethrow();
    // Sets `flag` (finishing or stopping) and waits for every thread.
    void end(bool& flag) noexcept;

    Write write_;
    size_t pending_;
    std::mutex m_;
    // Encoders wait for work, the writer for the next page in order, the submitter for room.
    std::condition_variable work_, ready_, room_;
    std::deque<std::shared_ptr<Job>> toEncode_, inOrder_;
    bool finishing_ = false, stopping_ = false;
    std::exception_ptr failure_;
    std::vector<std::thread> encoders_;
    std::thread writer_;
};

} // namespace nm
