/*
 * Each job sits in two queues at once: a free encoder takes it from one, while its place in the
 * other decides when the single writer may take its result. One mutex guards the queues, the flags
 * and the first failure, but encoding and writing run outside it. A failure ends the writer and is
 * raised again in the caller of submit() or finish().
 */
#include "platform/report/OrderedEncoder.h"

#include <algorithm>

namespace nm {

OrderedEncoder::OrderedEncoder(int threads, Write write, size_t pending)
    : write_(std::move(write)), pending_(std::max<size_t>(pending, 1)) {
    for (int i = 0; i < std::max(threads, 1); ++i)
        encoders_.emplace_back([this] { encoderLoop(); });
    writer_ = std::thread([this] { writerLoop(); });
}

OrderedEncoder::~OrderedEncoder() {
    stop();
}

void OrderedEncoder::rethrow() {
    if (failure_)
        std::rethrow_exception(failure_);
}

void OrderedEncoder::submit(Encode encode) {
    auto job = std::make_shared<Job>();
    job->encode = std::move(encode);
    std::unique_lock lock(m_);
    // A job counts against the limit until the writer takes it, encoded or not: with pending_ at
    // 4, a fifth submit waits until the front job is done and taken. A failure ends the wait too,
    // since the writer then makes no more room.
    room_.wait(lock, [&] { return inOrder_.size() < pending_ || failure_ || stopping_; });
    rethrow();
    inOrder_.push_back(job);
    toEncode_.push_back(std::move(job));
    work_.notify_one();
}

void OrderedEncoder::encoderLoop() {
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock lock(m_);
            work_.wait(lock, [&] { return stopping_ || finishing_ || !toEncode_.empty(); });
            // finishing_ alone lets encoders drain the queue first; stopping_ leaves queued jobs
            // unencoded.
            if (stopping_ || toEncode_.empty())
                return;
            job = std::move(toEncode_.front());
            toEncode_.pop_front();
        }
        QByteArray result;
        std::exception_ptr failure;
        try {
            result = job->encode();
        } catch (...) {
            failure = std::current_exception();
        }
        const std::lock_guard lock(m_);
        if (failure && !failure_)
            failure_ = failure;
        job->result = std::move(result);
        job->encode = nullptr;
        job->done = true;
        // The writer waits for the first page in order only.
        if (failure || (!inOrder_.empty() && inOrder_.front() == job))
            ready_.notify_one();
        if (failure)
            room_.notify_all();
    }
}

void OrderedEncoder::writerLoop() {
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock lock(m_);
            ready_.wait(lock, [&] {
                return stopping_ || failure_ || (!inOrder_.empty() && inOrder_.front()->done) ||
                       (finishing_ && inOrder_.empty());
            });
            if (stopping_ || failure_ || inOrder_.empty())
                return;
            job = std::move(inOrder_.front());
            inOrder_.pop_front();
            room_.notify_one(); // room for another page
        }
        try {
            write_(job->result);
        } catch (...) {
            const std::lock_guard lock(m_);
            if (!failure_)
                failure_ = std::current_exception();
            room_.notify_all();
            return;
        }
    }
}

void OrderedEncoder::end(bool& flag) noexcept {
    {
        // Set under the mutex so that a thread between testing its condition and sleeping cannot
        // miss the wake-up.
        const std::lock_guard lock(m_);
        flag = true;
    }
    work_.notify_all();
    ready_.notify_all();
    room_.notify_all();
    for (std::thread& t : encoders_)
        t.join();
    // Cleared so that a later call, such as the destructor's after finish(), joins nothing twice.
    encoders_.clear();
    if (writer_.joinable())
        writer_.join();
}

void OrderedEncoder::finish() {
    end(finishing_);
    rethrow();
}

void OrderedEncoder::stop() noexcept {
    end(stopping_);
}

} // namespace nm
