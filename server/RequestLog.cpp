/*
 * Appends requests to the file named by an environment variable, so that a run can be replayed.
 * The instances in a process share one file, one mutex and one table of text numbers, and the
 * first instance to find the file closed opens it. Without the variable, on_ stays false and write
 * returns at once.
 */
#include "server/RequestLog.h"

#include "platform/core/Exception.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <mutex>

namespace nm {

struct RequestLog::Shared {
    std::mutex mutex;
    QFile file;
    QHash<QString, int> ids;
};

// Built on first use, which C++ makes thread-safe. Numbering starts at 1 in each process while the
// file is appended to, so a later run reuses numbers already in it.
RequestLog::Shared& RequestLog::shared() {
    static Shared s;
    return s;
}

RequestLog::RequestLog() {
    const QString path = qEnvironmentVariable("NMDULMO_REGISTRO_SQL");
    if (path.isEmpty())
        return;
    Shared& s = shared();
    const std::lock_guard lock(s.mutex);
    if (!s.file.isOpen()) {
        s.file.setFileName(path);
        if (!s.file.open(QIODevice::WriteOnly | QIODevice::Append))
            throw EDatabaseError(
                QStringLiteral("No se pudo abrir el registro de consultas \"%1\"").arg(path));
    }
    on_ = true;
}

void RequestLog::write(const QString& text, const QVariantList& values) {
    if (!on_)
        return;
    Shared& s = shared();
    const std::lock_guard lock(s.mutex);
    auto it = s.ids.find(text);
    if (it == s.ids.end()) {
        // The size is read before the insertion, so the first text gets 1. Base64 keeps a text
        // with line breaks on one line.
        it = s.ids.insert(text, static_cast<int>(s.ids.size()) + 1);
        s.file.write("T " + QByteArray::number(*it) + ' ' + text.toUtf8().toBase64() + '\n');
    }
    QByteArray line = "Q " + QByteArray::number(*it);
    for (const QVariant& v : values) {
        line += ' ';
        // Null is tested first, so a null of whatever type is written as "n:". Text 3 with the
        // values 7, null and "a" gives "Q 3 i:7 n: s:YQ==".
        switch (v.isNull() ? QMetaType::UnknownType : v.typeId()) {
        case QMetaType::UnknownType:
            line += "n:";
            break;
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::Bool:
            line += "i:" + QByteArray::number(v.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            // Seventeen significant digits are enough to read back the same double.
            line += "d:" + QByteArray::number(v.toDouble(), 'g', 17);
            break;
        case QMetaType::QDate:
        case QMetaType::QDateTime:
            line +=
                "t:" + (v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate)
                                                       : v.toDateTime().toString(Qt::ISODateWithMs))
                           .toLatin1();
            break;
        case QMetaType::QByteArray:
            line += "b:" + v.toByteArray().toBase64();
            break;
        default:
            line += "s:" + v.toString().toUtf8().toBase64();
        }
    }
    s.file.write(line + '\n');
}

} // namespace nm
