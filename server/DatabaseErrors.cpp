/*
 * Turns engine failures into Spanish messages that say what happened and what the user can do. A
 * failed statement is first sorted into a Kind, from the SQLite result code or from the SQLSTATE,
 * with the engine's words as the last resort, and sentence gives the text for that Kind. Failures
 * to open a file or to connect have their own wording, since they name the file or the server. The
 * finished messages pass through withDetail, which appends the engine's own text when there is
 * one.
 */
#include "server/DatabaseErrors.h"

#include <sqlite3.h>

namespace nm {

namespace {

// Codes that call for the same advice share a Kind. A new one needs its own case in sentence, or
// it gets the general text of Other.
enum class Kind {
    Syntax,
    TooComplex,
    NotAllowed,
    NoPermission,
    Missing,
    Full,
    Corrupt,
    Locked,
    Io,
    ReadOnlyFiles, // WAL or a pending journal on files that cannot be written
    Writes,
    Aborted,
    Value,
    Other
};

bool has(const QString& text, const char* words) {
    return text.contains(QLatin1String(words), Qt::CaseInsensitive);
}

Kind kindOfSqlite(int code, const QString& text) {
    // The full code must be tested before the mask: SQLITE_READONLY_DIRECTORY is 1544, and 1544 &
    // 0xff is 8, plain SQLITE_READONLY, which would be reported as an attempt to write.
    switch (code) {
    case SQLITE_READONLY_CANTINIT:
    case SQLITE_READONLY_RECOVERY:
    case SQLITE_READONLY_CANTLOCK:
    case SQLITE_READONLY_ROLLBACK:
    case SQLITE_READONLY_DIRECTORY:
        return Kind::ReadOnlyFiles;
    default:
        break;
    }
    // The low byte is the primary code, so extended variants follow their family:
    // SQLITE_BUSY_SNAPSHOT, 517, becomes 5, SQLITE_BUSY.
    switch (code & 0xff) {
    case SQLITE_AUTH:
        return Kind::NotAllowed;
    case SQLITE_FULL:
    case SQLITE_NOMEM:
        return Kind::Full;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
        return Kind::Corrupt;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return Kind::Locked;
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
        return Kind::Io;
    case SQLITE_READONLY:
        return Kind::Writes;
    case SQLITE_TOOBIG:
        return Kind::TooComplex;
    default:
        break;
    }
    // SQLITE_ERROR covers the rest; only its words tell them apart.
    if (has(text, "parser stack overflow") || has(text, "expression tree is too large") ||
        has(text, "too many terms") || has(text, "too many SQL variables") ||
        has(text, "pattern too complex") || has(text, "too many columns"))
        return Kind::TooComplex;
    if (has(text, "syntax error") || has(text, "unrecognized token") ||
        has(text, "incomplete input"))
        return Kind::Syntax;
    if (has(text, "no such table") || has(text, "no such column") || has(text, "no such function"))
        return Kind::Missing;
    // The same refusal can arrive as a general error, without SQLITE_AUTH, and is then known by
    // its words.
    if (has(text, "not authorized"))
        return Kind::NotAllowed;
    if (has(text, "integer overflow"))
        return Kind::Value;
    return Kind::Other;
}

// Exact states come first, then whole classes by their two-character prefix, then words. The order
// matters within class 42: 42501 is a missing permission and 42703 an unknown column, and both
// would become Syntax if the prefix test ran earlier. An unlisted one such as 42804 does become
// Syntax.
Kind kindOfSqlState(const QString& state, const QString& text) {
    if (state == QLatin1String("42601"))
        return Kind::Syntax;
    if (state == QLatin1String("54001") || state == QLatin1String("54000") ||
        state == QLatin1String("54011") || state == QLatin1String("54023"))
        return Kind::TooComplex;
    if (state == QLatin1String("42501"))
        return Kind::NoPermission;
    if (state == QLatin1String("42P01") || state == QLatin1String("42703") ||
        state == QLatin1String("42883") || state == QLatin1String("3F000"))
        return Kind::Missing;
    if (state == QLatin1String("53100") || state == QLatin1String("53200"))
        return Kind::Full;
    if (state == QLatin1String("XX001") || state == QLatin1String("XX002"))
        return Kind::Corrupt;
    // A lock that could not be had and a deadlock: in both another session is in the way, and
    // trying again can work.
    if (state == QLatin1String("55P03") || state == QLatin1String("40P01"))
        return Kind::Locked;
    if (state == QLatin1String("25006"))
        return Kind::Writes;
    // The transaction had already failed, so this error is only a consequence; its sentence points
    // to the earlier request.
    if (state == QLatin1String("25P02"))
        return Kind::Aborted;
    if (state.startsWith(QLatin1String("22")))
        return Kind::Value;
    if (state.startsWith(QLatin1String("42")))
        return Kind::Syntax;
    // ODBC drivers may send no state the module knows; their words then.
    if (has(text, "syntax error"))
        return Kind::Syntax;
    if (has(text, "stack depth limit exceeded"))
        return Kind::TooComplex;
    // Reached when the state decided nothing, for example an empty state with "relation x does not
    // exist".
    if (has(text, "does not exist"))
        return Kind::Missing;
    return Kind::Other;
}

// Gives the part that follows the head written by statementFailureMessage, hence the lower-case
// start and no final period. With no default label, compilers that check enum switches can point
// out a Kind left without a case.
QString sentence(Kind kind) {
    switch (kind) {
    case Kind::Syntax:
        return QStringLiteral("la consulta tiene un error de sintaxis; revise la condición o la "
                              "consulta por ejemplo");
    case Kind::TooComplex:
        return QStringLiteral("la consulta es demasiado compleja para el motor de base de datos; "
                              "simplifique la condición (menos términos o menos paréntesis "
                              "anidados)");
    case Kind::NotAllowed:
        return QStringLiteral("la consulta usa una función u orden que el módulo no permite (por "
                              "ejemplo load_extension o attach); quítela de la condición");
    case Kind::NoPermission:
        return QStringLiteral("el usuario de la base de datos no tiene permiso para leer estos "
                              "datos; pida al administrador de la base el permiso de lectura");
    case Kind::Missing:
        return QStringLiteral("la consulta nombra una tabla, una columna o una función que la base "
                              "de datos no tiene; revise la condición, y que la base sea la de "
                              "nómina con su esquema completo");
    case Kind::Full:
        return QStringLiteral("el disco o la carpeta temporal del motor de base de datos se llenó "
                              "(o faltó memoria); libere espacio y vuelva a ejecutar");
    case Kind::Corrupt:
        return QStringLiteral("la base de datos está dañada; restáurela desde una copia de "
                              "seguridad (el módulo nunca la modifica)");
    case Kind::Locked:
        return QStringLiteral("la base de datos está bloqueada por otro programa que la está "
                              "modificando; espere a que termine y vuelva a intentarlo");
    case Kind::Io:
        return QStringLiteral("no se pudo leer el archivo de la base de datos (error de lectura "
                              "del disco); verifique que el disco o la unidad de red estén "
                              "disponibles y vuelva a intentarlo");
    case Kind::ReadOnlyFiles:
        return QStringLiteral("la base de datos necesita actualizar sus archivos auxiliares "
                              "(-wal, -shm o -journal) y su carpeta es de solo lectura; ábrala "
                              "desde una carpeta con permiso de escritura");
    case Kind::Writes:
        return QStringLiteral("la sentencia intenta modificar la base de datos y el módulo solo "
                              "lee; use una consulta (select)");
    case Kind::Aborted:
        return QStringLiteral("una petición anterior falló y la lectura en curso se interrumpió; "
                              "vuelva a ejecutar el reporte");
    case Kind::Value:
        return QStringLiteral("el motor de base de datos no pudo calcular un valor de la consulta "
                              "(desbordamiento o conversión no válida); revise la condición");
    case Kind::Other:
        break;
    }
    return QStringLiteral("el motor de base de datos rechazó la consulta; revise la condición y, "
                          "si el problema sigue, entregue este mensaje al personal de sistemas");
}

} // namespace

// These are also protocol names that makeBackend accepts. Odbc is returned after the switch so
// that the function has a value on every path.
QString dialectName(Dialect dialect) {
    switch (dialect) {
    case Dialect::Sqlite:
        return QStringLiteral("SQLITE");
    case Dialect::Postgres:
        return QStringLiteral("POSTGRES");
    case Dialect::Odbc:
        break;
    }
    return QStringLiteral("ODBC");
}

QString withDetail(const QString& sentence, const QString& detail) {
    // simplified folds line breaks and runs of blanks into single spaces, so an engine's
    // multi-line report takes one line; a detail of blanks only adds no label.
    const QString text = detail.simplified();
    if (text.isEmpty())
        return sentence;
    return sentence + QStringLiteral("\nDetalle del motor: ") + text;
}

QString statementFailureMessage(const QString& provider, const EngineFailure& failure) {
    // A non-zero sqliteCode marks a SQLite failure, 0 being SQLITE_OK; otherwise the SQLSTATE
    // decides. SQLite's code 1 with "no such table: nm_ausen" gives Missing, as PostgreSQL's 42P01
    // does.
    const Kind kind = failure.sqliteCode != 0 ? kindOfSqlite(failure.sqliteCode, failure.text)
                                              : kindOfSqlState(failure.sqlState, failure.text);
    const QString head = provider.isEmpty()
                             ? QStringLiteral("Error de base de datos: ")
                             : QStringLiteral("Error de base de datos en %1: ").arg(provider);
    return withDetail(head + sentence(kind), failure.text);
}

// Tests run from the specific to the general, and the WAL branch has to precede the plain
// SQLITE_CANTOPEN one: that code with wal set gives the advice on -wal and -shm files, and without
// it the advice on permissions. kindOfSqlite is asked with the full code, because the masked one
// cannot tell the ReadOnlyFiles cases from SQLITE_READONLY.
QString sqliteOpenFailureMessage(const QString& path, const EngineFailure& failure, bool wal) {
    const int code = failure.sqliteCode;
    QString text;
    if ((code & 0xff) == SQLITE_NOTADB)
        text = QStringLiteral("El archivo \"%1\" no es una base de datos SQLite; indique el "
                              "archivo de la base de datos de nómina");
    else if ((code & 0xff) == SQLITE_CORRUPT || (code & 0xff) == SQLITE_FORMAT)
        text = QStringLiteral("La base de datos \"%1\" está dañada o incompleta; restáurela desde "
                              "una copia de seguridad (el módulo nunca la modifica)");
    else if ((code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED)
        text = QStringLiteral("La base de datos \"%1\" está bloqueada por otro programa que la "
                              "está modificando; espere a que termine y vuelva a intentarlo");
    else if (kindOfSqlite(code, failure.text) == Kind::ReadOnlyFiles ||
             ((code & 0xff) == SQLITE_CANTOPEN && wal))
        text = QStringLiteral("La base de datos \"%1\" está en modo WAL y no se puede leer desde "
                              "una carpeta o un sistema de archivos de solo lectura (necesita "
                              "crear sus archivos -wal y -shm); cópiela a una carpeta con permiso "
                              "de escritura, o pásela al modo de diario normal "
                              "(journal_mode=DELETE)");
    else if ((code & 0xff) == SQLITE_CANTOPEN)
        text = QStringLiteral("No se pudo abrir el archivo de la base de datos \"%1\"; verifique "
                              "los permisos del archivo y de su carpeta");
    else if ((code & 0xff) == SQLITE_IOERR)
        text = QStringLiteral("No se pudo leer el archivo de la base de datos \"%1\" (error de "
                              "lectura del disco); verifique que el disco o la unidad de red "
                              "estén disponibles");
    else
        text = QStringLiteral("No se pudo abrir la base de datos \"%1\"; verifique que sea el "
                              "archivo de la base de datos de nómina");
    // arg runs before the detail is appended: an engine text that contains "%1" would otherwise
    // take the path as well.
    return withDetail(text.arg(path), failure.text);
}

// Looks at the words as well as the state, as a failed connection may carry no SQLSTATE. Refused
// credentials and an unknown database are recognised whatever the dialect; the network phrases
// count only for Postgres, and other ODBC failures get advice on the data source. "does not exist"
// alone is ambiguous, so it is paired with the object: role "ana" points to the credentials,
// database "nomina" to the name.
QString connectFailureMessage(Dialect dialect, const QString& database, const QString& where,
                              const EngineFailure& failure) {
    const QString& t = failure.text;
    // The two-argument arg replaces both marks in one pass, so a "%2" in the database name is not
    // filled with the server.
    const QString target = where.isEmpty() ? QStringLiteral("\"%1\"").arg(database)
                                           : QStringLiteral("\"%1\" en %2").arg(database, where);
    QString text;
    if (has(t, "password authentication failed") || has(t, "no password supplied") ||
        (has(t, "role \"") && has(t, "does not exist")) || failure.sqlState == u"28P01" ||
        failure.sqlState == u"28000")
        text = QStringLiteral("No se pudo conectar con la base de datos %1: el usuario o la "
                              "contraseña no son válidos; verifique el usuario y la contraseña "
                              "(NMDULMO_PASSWORD)");
    else if (has(t, "database \"") && has(t, "does not exist"))
        text = QStringLiteral("No se pudo conectar con la base de datos %1: el servidor no tiene "
                              "esa base de datos; verifique su nombre");
    else if (dialect == Dialect::Postgres &&
             (has(t, "connection refused") || has(t, "could not connect") ||
              has(t, "timeout expired") || has(t, "could not translate host name") ||
              has(t, "no route to host") || has(t, "server closed the connection") ||
              has(t, "the database system is")))
        text = QStringLiteral("No se pudo conectar con la base de datos %1: el servidor no "
                              "responde o no acepta conexiones (no está en marcha, o la dirección "
                              "o el puerto no son los correctos); verifique el servidor y vuelva "
                              "a intentarlo");
    else if (dialect == Dialect::Odbc)
        text = QStringLiteral("No se pudo conectar con la base de datos %1 por ODBC; verifique el "
                              "origen de datos, que su servidor esté en marcha, y el usuario y la "
                              "contraseña");
    else
        text = QStringLiteral("No se pudo conectar con la base de datos %1; verifique el "
                              "servidor, el usuario y la contraseña");
    return withDetail(text.arg(target), t);
}

// There is nothing to classify here: the sentence is fixed, and only the place and the engine's
// detail vary.
QString lostConnectionMessage(const QString& where, const QString& detail) {
    return withDetail(QStringLiteral("Se perdió la conexión con el servidor de base de datos (%1): "
                                     "el servidor no responde o se detuvo; verifique que esté en "
                                     "marcha y vuelva a ejecutar")
                          .arg(where),
                      detail);
}

} // namespace nm
