#pragma once
// The tests' sample: its template (sample.xml), a company, four employees (one without lines, one
// with a very long concept text, one without bonus) and their concept lines, and script handlers
// that follow the settlement report's steps.

#include "platform/report/MemoryCursor.h"
#include "platform/report/ReportEngine.h"

#include <QString>
#include <memory>

namespace nm::test {

// Concept lines that follow the employee cursor: first() keeps the current employee's lines only.
class FollowingCursor : public ReportCursor {
public:
    FollowingCursor(const ReportCursor& master, QString key, MemoryCursor& all);
    void first() override;
    void next() override { ++pos_; }
    bool eof() const override { return pos_ >= int(rows_.size()); }
    int recordCount() const override { return int(rows_.size()); }
    int recordNo() const override { return eof() ? -1 : rows_[pos_]; }
    bool hasField(const QString& name) const override { return all_.hasField(name); }
    Variant fieldValue(const QString& name) const override;

private:
    const ReportCursor& master_;
    QString key_;
    MemoryCursor& all_;
    std::vector<int> rows_;
    int pos_ = 0;
};

struct SampleReport {
    SampleReport();
    MemoryCursor company, employees, allLines;
    std::unique_ptr<FollowingCursor> lines;
    ReportEngine engine;
    int registros = 3; // what the callback answers for gTRegistros
    QString user = QStringLiteral("ADMIN");

    static QString templatePath();
};

} // namespace nm::test
