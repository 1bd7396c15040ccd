#pragma once
// The message sinks that need no widgets: the standard error stream, and a recorder for tests and
// hosts that show the module's messages themselves. The Qt boxes are in QtMessageSink.h.

#include "platform/ui/Application.h"

#include <QString>
#include <vector>

namespace nm {

// Lines on stderr; questions are answered No, since nobody can answer them.
class StderrMessageSink : public MessageSink {
public:
    void showMessage(const QString& text, const QString& title) override;
    void showError(const QString& text, const QString& title) override;
    bool askYesNo(const QString& text, const QString& title) override;
};

// Keeps every message and answers questions with the queued answers (No when none is left).
class RecordingMessageSink : public MessageSink {
public:
    enum class Kind { Message, Error, Question };
    struct Entry {
        Kind kind;
        QString text;
        QString title;
    };

    void showMessage(const QString& text, const QString& title) override;
    void showError(const QString& text, const QString& title) override;
    bool askYesNo(const QString& text, const QString& title) override;

    void queueAnswer(bool yes) { answers_.push_back(yes); }
    const std::vector<Entry>& entries() const { return entries_; }
    QString lastText() const { return entries_.empty() ? QString() : entries_.back().text; }
    void clear() { entries_.clear(); }

private:
    std::vector<Entry> entries_;
    std::vector<bool> answers_;
};

} // namespace nm
