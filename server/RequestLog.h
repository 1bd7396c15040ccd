#pragma once
// With NMDULMO_REGISTRO_SQL set to a file name, every request is appended to it, for the
// benchmarks that replay a run's statements alone: "T <id> <text in base64>" the first time a
// text is sent, then "Q <id>" and its values, each "<kind>:<value>" (n null, i integer, d number,
// s text in base64, t date or date-time in ISO form, b bytes in base64).

#include <QFile>
#include <QHash>
#include <QString>
#include <QVariantList>

namespace nm {

class RequestLog {
public:
    // Opens the file named by NMDULMO_REGISTRO_SQL, if any; raises EDatabaseError when it cannot.
    RequestLog();
    void write(const QString& text, const QVariantList& values);

private:
    // One log for the process: a run's workers each have a session, and their lines and
    // statement numbers must not mix.
    struct Shared;
    static Shared& shared();
    bool on_ = false;
};

} // namespace nm
