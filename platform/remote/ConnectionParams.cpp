/*
 * Derives clean values from the raw settings on each call; host() and port() cut the trimmed
 * server text at the same last colon, so "db1: 5433" gives "db1" and 5433.
 */
#include "platform/remote/ConnectionParams.h"

#include "platform/core/Exception.h"

namespace nm {

QString ConnectionParams::normalizedProtocol() const {
    const QString p = protocol.trimmed().toUpper();
    return p.isEmpty() ? QStringLiteral("SQLITE") : p;
}

QString ConnectionParams::host() const {
    const QString s = server.trimmed();
    const qsizetype colon = s.lastIndexOf(QLatin1Char(':'));
    return colon < 0 ? s : s.left(colon).trimmed();
}

int ConnectionParams::port() const {
    const QString s = server.trimmed();
    const qsizetype colon = s.lastIndexOf(QLatin1Char(':'));
    if (colon < 0)
        return 0;
    bool ok = false;
    const int value = s.mid(colon + 1).trimmed().toInt(&ok);
    // A colon with nothing after it also fails the conversion and raises; 0 is returned only
    // without a colon.
    if (!ok || value < 1 || value > 65535)
        throw EDatabaseError(
            QStringLiteral("El puerto del servidor de base de datos no es válido: \"%1\"").arg(s));
    return value;
}

} // namespace nm
