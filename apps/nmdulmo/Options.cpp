#include "apps/nmdulmo/Options.h"

#include "demo/DemoData.h"
#include "host/ParametrosExtra.h"
#include "platform/core/Format.h"
#include "platform/core/TDateTime.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <limits>

namespace nm::cli {

namespace {

const QStringList& helpNames() {
    static const QStringList names{QStringLiteral("h"), QStringLiteral("help"),
                                   QStringLiteral("ayuda")};
    return names;
}

QString dashed(const QString& name) {
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

// QCommandLineParser words its errors in English; the operator reads Spanish.
QString parserError(const QCommandLineParser& parser) {
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        QStringList texts;
        for (const QString& n : unknown)
            texts << shownValue(dashed(n));
        return QStringLiteral("Opción desconocida: %1").arg(texts.join(QStringLiteral(", ")));
    }
    const QString text = parser.errorText();
    static const QRegularExpression missing(QStringLiteral("^Missing value after '(.*)'"));
    static const QRegularExpression unexpected(QStringLiteral("^Unexpected value after '(.*)'"));
    if (const auto m = missing.match(text); m.hasMatch())
        return QStringLiteral("Falta el valor de la opción %1").arg(shownValue(m.captured(1)));
    if (const auto m = unexpected.match(text); m.hasMatch())
        return QStringLiteral("La opción %1 no lleva valor").arg(shownValue(m.captured(1)));
    return QStringLiteral("Argumentos no válidos: %1").arg(shownValue(text));
}

QString required(const Arguments& args, const QString& name) {
    const QString v = args.value(name).trimmed();
    if (v.isEmpty())
        throw UsageError(QStringLiteral("Falta la opción --%1").arg(name));
    return v;
}

ConnectionParams connection(const Arguments& args, const QString& alias) {
    ConnectionParams c;
    c.protocol = args.value(QStringLiteral("protocolo"));
    c.server = args.value(QStringLiteral("servidor"));
    c.user = args.value(QStringLiteral("usuario"));
    c.alias = alias;
    c.password = qEnvironmentVariable("NMDULMO_PASSWORD");
    const QString protocol = c.normalizedProtocol();
    if (protocol != u"SQLITE" && protocol != u"PSQL" && protocol != u"ODBC")
        throw UsageError(QStringLiteral("Protocolo desconocido: \"%1\" (SQLITE, PSQL u ODBC)")
                             .arg(shownValue(c.protocol)));
    try {
        c.port();
    } catch (const Exception& e) {
        throw UsageError(e.message());
    }
    return c;
}

QString onlyPositional(const Arguments& args, const QString& missing) {
    if (args.positional.size() > 1)
        throw UsageError(
            QStringLiteral("Sobra el argumento \"%1\"").arg(shownValue(args.positional[1])));
    if (args.positional.isEmpty() || args.positional[0].trimmed().isEmpty())
        throw UsageError(missing);
    return args.positional[0];
}

TDateTime date(const Arguments& args, const QString& name, const QString& what) {
    const QString text = required(args, name);
    TDateTime value = 0;
    if (!TryStrToDate(text, value))
        throw UsageError(
            QStringLiteral("La fecha %1 (--%2) no es válida: \"%3\"; se espera dd/mm/aaaa")
                .arg(what, name, shownValue(text)));
    return value;
}

QbeOperador qbeOperator(const QString& text) {
    for (QbeOperador op : {QbeOperador::Igual, QbeOperador::Distinto, QbeOperador::Menor,
                           QbeOperador::MenorIgual, QbeOperador::Mayor, QbeOperador::MayorIgual,
                           QbeOperador::Contiene, QbeOperador::EmpiezaPor})
        if (textoOperador(op) == text.trimmed())
            return op;
    throw UsageError(
        QStringLiteral("Operador de consulta desconocido: \"%1\"").arg(shownValue(text)));
}

// The host's extra parameters, split as the host splits them (host/ParametrosExtra.h). The module
// reads one entry, MOTOR=...; anything else would be ignored without a word.
void checkParametros(const QString& texto) {
    if (Recortar(texto).isEmpty())
        return;
    const ParametrosExtra p = ParsearParametrosExtra(texto);
    if (!p.condicion.isEmpty())
        throw UsageError(QStringLiteral("La condición \"%1\" de --parametros no se usa en la línea "
                                        "de comandos; use --condicion")
                             .arg(shownValue(p.condicion)));
    const QString prefijo = QStringLiteral("MOTOR=");
    QString motor;
    for (const QString& entrada : p.entradas) {
        if (!entrada.startsWith(prefijo, Qt::CaseInsensitive))
            throw UsageError(QStringLiteral("Parámetro desconocido en --parametros: \"%1\" (se "
                                            "espera MOTOR=MSSQL, MOTOR=SYBASE o MOTOR=ORACLE)")
                                 .arg(shownValue(entrada)));
        const QString valor = entrada.mid(prefijo.size()).trimmed().toUpper();
        if (valor != u"MSSQL" && valor != u"SYBASE" && valor != u"ORACLE")
            throw UsageError(QStringLiteral("El motor de --parametros no es válido: \"%1\" (MSSQL, "
                                            "SYBASE u ORACLE)")
                                 .arg(shownValue(entrada.mid(prefijo.size()).trimmed())));
        if (!motor.isEmpty() && motor != valor)
            throw UsageError(
                QStringLiteral("--parametros nombra dos motores: %1 y %2").arg(motor, valor));
        motor = valor;
    }
}

} // namespace

QString shownValue(const QString& text) {
    constexpr qsizetype kShown = 80;
    if (text.size() <= kShown)
        return text;
    return text.left(kShown - 1) +
           QStringLiteral("… (%1 caracteres)")
               .arg(QLocale(QLocale::Spanish, QLocale::Colombia).toString(text.size()));
}

QString Arguments::value(const QString& name) const {
    const QStringList v = values_.value(name);
    return v.isEmpty() ? QString() : v.last();
}

Arguments parseArguments(const std::vector<OptionSpec>& options, const QStringList& args) {
    QCommandLineParser parser;
    // "-silencioso" reads as "--silencioso", not as the letters s, i, l...
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOption(QCommandLineOption(helpNames()));
    for (const OptionSpec& o : options)
        parser.addOption(QCommandLineOption(o.names, o.description, o.valueName));
    Arguments result;
    if (!parser.parse(QStringList{QStringLiteral("nmdulmo")} + args)) {
        // Help wins over the rest of a line that does not parse.
        for (const QString& a : args) {
            if (a == u"--")
                break;
            for (const QString& h : helpNames())
                if (a == QStringLiteral("-") + h || a == QStringLiteral("--") + h) {
                    result.help = true;
                    return result;
                }
        }
        throw UsageError(parserError(parser));
    }
    result.help = parser.isSet(helpNames().first());
    result.positional = parser.positionalArguments();
    for (const OptionSpec& o : options) {
        const QString& name = o.names.first();
        if (!parser.isSet(name))
            continue;
        result.set_.insert(name);
        if (!o.valueName.isEmpty())
            result.values_.insert(name, parser.values(name));
    }
    return result;
}

QString optionsHelp(const std::vector<OptionSpec>& options) {
    std::vector<std::pair<QString, QString>> rows;
    qsizetype width = 0;
    for (const OptionSpec& o : options) {
        QString left = QStringLiteral("--") + o.names.first();
        if (!o.valueName.isEmpty())
            left += QLatin1Char(' ') + o.valueName;
        width = std::max(width, left.size());
        rows.emplace_back(left, o.description);
    }
    rows.emplace_back(QStringLiteral("-h, --help, --ayuda"), QStringLiteral("esta ayuda"));
    width = std::max(width, rows.back().first.size());
    // Descriptions wrap at 100 columns, under their own column.
    constexpr qsizetype kColumns = 100;
    const QString indent(width + 4, u' ');
    QString text;
    for (const auto& [left, description] : rows) {
        QString line = QStringLiteral("  ") + left.leftJustified(width + 2);
        qsizetype used = line.size();
        bool first = true;
        for (const QString& word : description.split(u' ')) {
            if (!first && used + 1 + word.size() > kColumns) {
                text += line + u'\n';
                line = indent;
                used = line.size();
                first = true;
            }
            if (!first) {
                line += u' ';
                ++used;
            }
            line += word;
            used += word.size();
            first = false;
        }
        text += line + u'\n';
    }
    return text;
}

QString aliasesHelp(const std::vector<OptionSpec>& options) {
    QString text, line;
    for (const OptionSpec& o : options)
        for (qsizetype i = 1; i < o.names.size(); ++i) {
            const QString pair = QStringLiteral("--%1 = --%2").arg(o.names[i], o.names.first());
            if (!line.isEmpty() && line.size() + pair.size() > 90) {
                text += line + QStringLiteral(",\n");
                line.clear();
            }
            line += (line.isEmpty() ? QStringLiteral("  ") : QStringLiteral(", ")) + pair;
        }
    return line.isEmpty() ? text : text + line;
}

std::vector<OptionSpec> connectionOptions() {
    return {
        {{QStringLiteral("protocolo"), QStringLiteral("protocol")},
         QStringLiteral("SQLITE|PSQL|ODBC"),
         QStringLiteral("la base de datos: SQLITE (un archivo, por omisión), PSQL u ODBC")},
        {{QStringLiteral("servidor"), QStringLiteral("server")},
         QStringLiteral("HOST[:PUERTO]"),
         QStringLiteral("el servidor de la base de datos (PSQL, ODBC)")},
        {{QStringLiteral("usuario"), QStringLiteral("user")},
         QStringLiteral("USUARIO"),
         QStringLiteral(
             "el usuario de la base de datos; la contraseña se toma de NMDULMO_PASSWORD")},
    };
}

std::vector<OptionSpec> dbOptionSpecs(bool demo) {
    std::vector<OptionSpec> list;
    if (demo) {
        list.push_back({{QStringLiteral("contratos"), QStringLiteral("contracts")},
                        QStringLiteral("N"),
                        QStringLiteral("contratos de la empresa de demostración (%1 por omisión)")
                            .arg(DemoData::kDefaultContracts)});
        list.push_back({{QStringLiteral("semilla"), QStringLiteral("seed")},
                        QStringLiteral("S"),
                        QStringLiteral("semilla de los datos generados (%1 por omisión)")
                            .arg(DemoData::kDefaultSeed)});
        list.push_back({{QStringLiteral("perfil"), QStringLiteral("profile")},
                        QStringLiteral("PERFIL"),
                        QStringLiteral("\"real\" (por omisión): la nómina de una empresa real; "
                                       "\"ligero\": las líneas principales de la liquidación")});
    }
    list.push_back({{QStringLiteral("forzar"), QStringLiteral("force")},
                    {},
                    QStringLiteral("reemplaza el archivo SQLite si ya existe")});
    for (OptionSpec& o : connectionOptions())
        list.push_back(std::move(o));
    return list;
}

DbOptions dbOptions(const Arguments& args, bool demo) {
    DbOptions o;
    o.target = onlyPositional(args, QStringLiteral("Falta el archivo de la base de datos"));
    o.connection = connection(args, o.target);
    const QString protocol = o.connection.normalizedProtocol();
    if (protocol != u"SQLITE" && protocol != u"PSQL")
        throw UsageError(
            QStringLiteral("Protocolo no soportado para crear la base de datos: %1").arg(protocol));
    o.force = args.isSet(QStringLiteral("forzar"));
    o.contracts = DemoData::kDefaultContracts;
    o.seed = DemoData::kDefaultSeed;
    if (demo && args.isSet(QStringLiteral("contratos"))) {
        const QString text = args.value(QStringLiteral("contratos"));
        bool ok = false;
        o.contracts = text.trimmed().toInt(&ok);
        if (!ok)
            throw UsageError(QStringLiteral("El número de contratos no es válido: \"%1\"")
                                 .arg(shownValue(text)));
        if (o.contracts < DemoData::kSpecialContracts || o.contracts > DemoData::kMaxContracts)
            throw UsageError(QStringLiteral("El número de contratos debe estar entre %1 y %2")
                                 .arg(DemoData::kSpecialContracts)
                                 .arg(DemoData::kMaxContracts));
    }
    if (demo && args.isSet(QStringLiteral("semilla"))) {
        const QString text = args.value(QStringLiteral("semilla"));
        bool ok = false;
        o.seed = text.trimmed().toUInt(&ok);
        if (!ok)
            throw UsageError(
                QStringLiteral("La semilla no es válida: \"%1\"").arg(shownValue(text)));
    }
    if (demo && args.isSet(QStringLiteral("perfil"))) {
        try {
            o.lightProfile = DemoData::profileFromName(args.value(QStringLiteral("perfil"))) ==
                             DemoData::Profile::Light;
        } catch (const Exception& e) {
            throw UsageError(e.message());
        }
    }
    return o;
}

std::vector<OptionSpec> reportOptionSpecs() {
    std::vector<OptionSpec> list = {
        {{QStringLiteral("base"), QStringLiteral("db")},
         QStringLiteral("ARCHIVO"),
         QStringLiteral("la base de datos: el archivo SQLite, o su nombre en el servidor")},
        {{QStringLiteral("empresa")},
         QStringLiteral("N"),
         QStringLiteral("el código de la empresa")},
        {{QStringLiteral("desde")},
         QStringLiteral("dd/mm/aaaa"),
         QStringLiteral("la fecha de pago inicial")},
        {{QStringLiteral("hasta")},
         QStringLiteral("dd/mm/aaaa"),
         QStringLiteral("la fecha de pago final (no anterior a la inicial)")},
        {{QStringLiteral("condicion")},
         QStringLiteral("\"SQL ...\""),
         QStringLiteral("lista los empleados con la condición del programa anfitrión")},
        {{QStringLiteral("qbe")},
         QStringLiteral("campo|operador|valor"),
         QStringLiteral("una condición de la consulta por ejemplo (se repite); operadores: = <> < "
                        "<= > >= contiene, empieza por")},
        {{QStringLiteral("simulacion")}, {}, QStringLiteral("reporte de simulación")},
        {{QStringLiteral("reliquidacion")},
         QStringLiteral("N"),
         QStringLiteral("el número de reliquidación")},
        {{QStringLiteral("sin-valor-base")}, {}, QStringLiteral("no muestra el valor base")},
        {{QStringLiteral("sin-cuenta")}, {}, QStringLiteral("no muestra la cuenta bancaria")},
        {{QStringLiteral("parametros")},
         QStringLiteral("\"MOTOR=...\""),
         QStringLiteral("los parámetros adicionales del anfitrión; por ODBC, MOTOR=MSSQL (por "
                        "omisión), SYBASE u ORACLE elige el dialecto SQL")},
        {{QStringLiteral("auditoria")},
         {},
         QStringLiteral("verifica las cifras del libro por las fórmulas de la ley y agrega al "
                        "reporte las diferencias mayores al redondeo del libro")},
        {{QStringLiteral("valor-en-letras")},
         {},
         QStringLiteral("escribe el neto a pagar en letras bajo \"Neto a Pagar\" (SON: ... "
                        "PESOS M/CTE)")},
        {{QStringLiteral("resumen")},
         {},
         QStringLiteral("escribe además resumen.csv en la carpeta de salida: una fila por "
                        "contrato y los totales, que también se muestran al final")},
        {{QStringLiteral("salida"), QStringLiteral("out")},
         QStringLiteral("CARPETA"),
         QStringLiteral("la carpeta de los reportes (se crea si no existe)")},
        {{QStringLiteral("formatos")},
         QStringLiteral("pdf,xlsx,rtf,json"),
         QStringLiteral("los formatos que se escriben (pdf por omisión)")},
        {{QStringLiteral("separar")},
         QStringLiteral("CARPETA"),
         QStringLiteral("escribe además en CARPETA un archivo por contrato en cada formato pedido "
                        "de pdf, rtf y xlsx (<cod_empl>-<nro_cont>.pdf, .rtf, .xlsx; un PDF si "
                        "no se pidió ninguno de ellos)")},
        {{QStringLiteral("hilos")},
         QStringLiteral("N"),
         QStringLiteral("los hilos que preparan la liquidación, de 1 a 64 (por omisión, con P "
                        "procesadores disponibles: 1 si es uno, 3 si son dos, si no P/2 + 1, hasta "
                        "8; los archivos se escriben en hilos aparte)")},
        {{QStringLiteral("silencioso")},
         {},
         QStringLiteral("sin progreso; solo errores y el resultado")},
        {{QStringLiteral("estadisticas"), QStringLiteral("stats")},
         {},
         QStringLiteral("al final, en la salida estándar: contratos, páginas, peticiones a la "
                        "base de datos y el tiempo de cada fase")},
    };
    for (OptionSpec& o : connectionOptions())
        list.push_back(std::move(o));
    return list;
}

ReportOptions reportOptions(const Arguments& args, bool salidaRequerida) {
    if (!args.positional.isEmpty())
        throw UsageError(
            QStringLiteral("Sobra el argumento \"%1\"").arg(shownValue(args.positional[0])));
    ReportOptions o;
    o.db = required(args, QStringLiteral("base"));
    const ConnectionParams c = connection(args, o.db);
    o.protocol = c.normalizedProtocol();
    o.server = c.server;
    o.user = c.user;

    o.empresa = required(args, QStringLiteral("empresa"));
    int32_t empresa = 0;
    if (!TryStrToInt(o.empresa, empresa) || empresa < 0)
        throw UsageError(QStringLiteral("La empresa (--empresa) debe ser un número: \"%1\"")
                             .arg(shownValue(o.empresa)));

    o.desde = required(args, QStringLiteral("desde"));
    o.hasta = required(args, QStringLiteral("hasta"));
    const TDateTime desde = date(args, QStringLiteral("desde"), QStringLiteral("inicial"));
    const TDateTime hasta = date(args, QStringLiteral("hasta"), QStringLiteral("final"));
    if (desde > hasta)
        throw UsageError(QStringLiteral("La fecha inicial %1 es posterior a la final %2")
                             .arg(DateToStr(desde), DateToStr(hasta)));

    o.condicion = args.value(QStringLiteral("condicion"));
    for (const QString& texto : args.values(QStringLiteral("qbe"))) {
        const QStringList partes = texto.split(QLatin1Char('|'));
        if (partes.size() != 3 || partes[0].trimmed().isEmpty())
            throw UsageError(
                QStringLiteral("La condición \"%1\" no tiene la forma campo|operador|valor")
                    .arg(shownValue(texto)));
        // A field's name, not a text: the echo of a stray value stays short as well.
        static const QRegularExpression nombreCampo(QStringLiteral("^[\\w.]{1,64}$"));
        if (!nombreCampo.match(partes[0].trimmed()).hasMatch())
            throw UsageError(QStringLiteral("La condición \"%1\" no empieza por un nombre de campo")
                                 .arg(shownValue(texto)));
        o.qbe.push_back({partes[0].trimmed(), qbeOperator(partes[1]), partes[2]});
    }
    if (!o.condicion.isEmpty() && !o.qbe.empty())
        throw UsageError(QStringLiteral("--condicion y --qbe no se usan juntas"));

    o.reliquidacion = args.value(QStringLiteral("reliquidacion")).trimmed();
    if (!o.reliquidacion.isEmpty()) {
        int32_t numero = 0;
        if (!TryStrToInt(o.reliquidacion, numero) || numero < std::numeric_limits<int16_t>::min() ||
            numero > std::numeric_limits<int16_t>::max())
            throw UsageError(QStringLiteral("Número de Reliquidación No Válido: \"%1\"")
                                 .arg(shownValue(o.reliquidacion)));
    }
    o.simulacion = args.isSet(QStringLiteral("simulacion"));
    o.sinValorBase = args.isSet(QStringLiteral("sin-valor-base"));
    o.sinCuenta = args.isSet(QStringLiteral("sin-cuenta"));
    o.auditoria = args.isSet(QStringLiteral("auditoria"));
    o.valorEnLetras = args.isSet(QStringLiteral("valor-en-letras"));
    o.resumen = args.isSet(QStringLiteral("resumen"));
    o.silencioso = args.isSet(QStringLiteral("silencioso"));
    o.estadisticas = args.isSet(QStringLiteral("estadisticas"));
    if (args.isSet(QStringLiteral("hilos"))) {
        const QString texto = args.value(QStringLiteral("hilos")).trimmed();
        int32_t hilos = 0;
        if (!TryStrToInt(texto, hilos) || hilos < 1 || hilos > 64)
            throw UsageError(
                QStringLiteral("--hilos debe ser un número de 1 a 64: \"%1\"").arg(texto));
        o.hilos = hilos;
    }
    o.out = salidaRequerida ? required(args, QStringLiteral("salida"))
                            : args.value(QStringLiteral("salida"));
    o.parametros = args.value(QStringLiteral("parametros"));
    checkParametros(o.parametros);
    o.separar = args.value(QStringLiteral("separar"));

    if (args.isSet(QStringLiteral("formatos"))) {
        o.formatos.clear();
        const QString texto = args.value(QStringLiteral("formatos"));
        for (const QString& parte : texto.split(QLatin1Char(','))) {
            const QString f = parte.trimmed().toLower();
            if (f.isEmpty())
                continue;
            if (f != u"pdf" && f != u"xlsx" && f != u"rtf" && f != u"json")
                throw UsageError(
                    QStringLiteral("Formato desconocido: \"%1\" (pdf, xlsx, rtf, json)")
                        .arg(shownValue(parte.trimmed())));
            if (!o.formatos.contains(f))
                o.formatos << f;
        }
        if (o.formatos.isEmpty())
            throw UsageError(
                QStringLiteral("--formatos no nombra ningún formato: \"%1\" (pdf, xlsx, rtf, json)")
                    .arg(shownValue(texto)));
    }
    return o;
}

void checkOutputFolder(const QString& folder) {
    const QFileInfo info(folder);
    if (info.exists() && !info.isDir())
        throw Exception(QStringLiteral("La salida %1 no es una carpeta").arg(folder));
    if (!QDir().mkpath(folder))
        throw Exception(QStringLiteral("No se pudo crear la carpeta %1").arg(folder));
    // Only a written file proves the folder writable (permissions, read-only mounts, quotas).
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".nmdulmo-prueba-XXXXXX")));
    if (!probe.open() || probe.write("x", 1) != 1 || !probe.flush())
        throw Exception(QStringLiteral("No se puede escribir en la carpeta %1: %2")
                            .arg(folder, probe.errorString()));
}

} // namespace nm::cli
