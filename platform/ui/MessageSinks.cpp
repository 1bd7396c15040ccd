/*
 * Delivers messages without widgets: one sink writes UTF-8 lines to stderr and leaves out the
 * title, the other stores each call with its kind, text and title in order of arrival.
 */
#include "platform/ui/MessageSinks.h"

#include <cstdio>

namespace nm {

namespace {
void line(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fprintf(stderr, "%s\n", bytes.constData());
    std::fflush(stderr);
}
} // namespace

void StderrMessageSink::showMessage(const QString& text, const QString&) {
    line(text);
}

void StderrMessageSink::showError(const QString& text, const QString&) {
    line(QStringLiteral("Error: ") + text);
}

bool StderrMessageSink::askYesNo(const QString& text, const QString&) {
    line(text + QStringLiteral(" -> No"));
    return false;
}

void RecordingMessageSink::showMessage(const QString& text, const QString& title) {
    entries_.push_back({Kind::Message, text, title});
}

void RecordingMessageSink::showError(const QString& text, const QString& title) {
    entries_.push_back({Kind::Error, text, title});
}

bool RecordingMessageSink::askYesNo(const QString& text, const QString& title) {
    entries_.push_back({Kind::Question, text, title});
    // Answers are used in the order they were queued: after yes and no, three questions get true,
    // false and, with the queue empty, false.
    if (answers_.empty())
        return false;
    const bool answer = answers_.front();
    answers_.erase(answers_.begin());
    return answer;
}

} // namespace nm
