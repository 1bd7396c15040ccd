#include "server/RequestLog.h"

#include "platform/core/Exception.h"

#include <QDate>
#include <QDateTime>

namespace nm {

RequestLog::RequestLog() {
    const QString path = qEnvironmentVariable("NMDULMO_REGISTRO_SQL");
    if (path.isEmpty())
        return;
    file_.setFileName(path);
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Append))
        throw EDatabaseError(
            QStringLiteral("No se pudo abrir el registro de consultas \"%1\"").arg(path));
}

void RequestLog::write(const QString& text, const QVariantList& values) {
    if (!file_.isOpen())
        return;
    auto it = ids_.find(text);
    if (it == ids_.end()) {
        it = ids_.insert(text, static_cast<int>(ids_.size()) + 1);
        file_.write("T " + QByteArray::number(*it) + ' ' + text.toUtf8().toBase64() + '\n');
    }
    QByteArray line = "Q " + QByteArray::number(*it);
    for (const QVariant& v : values) {
        line += ' ';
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
    file_.write(line + '\n');
}

} // namespace nm
