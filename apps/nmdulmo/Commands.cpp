#include "apps/nmdulmo/Commands.h"

namespace nm::cli {

namespace {

QString exitStatuses() {
    return QStringLiteral(
        "Códigos de salida:\n"
        "  0  terminó bien\n"
        "  1  falló: la base de datos, un archivo o los datos (el mensaje dice por qué)\n"
        "  2  uso incorrecto: comando, opción o valor no válido; no se hizo nada\n"
        "  3  verificar encontró contratos que se imprimirían incompletos o errados\n");
}

} // namespace

const std::vector<Command>& commands() {
    static const std::vector<Command> list = {
        {"crear-base", "init-db", "ARCHIVO [--forzar] [opciones de conexión]",
         "crea la base de datos vacía (solo el esquema)", dbOptionSpecs(false), runInitDb},
        {"base-demo", "demo-db",
         "ARCHIVO [--contratos N] [--semilla S] [--forzar] [opciones de conexión]",
         "crea la base de datos de la empresa de demostración", dbOptionSpecs(true), runDemoDb},
        {"reporte", "report",
         "--base ARCHIVO --empresa N --desde dd/mm/aaaa --hasta dd/mm/aaaa --salida CARPETA\n"
         "       [--condicion \"SQL ...\" | --qbe campo|operador|valor ...] [--simulacion]\n"
         "       [--reliquidacion N] [--sin-valor-base] [--sin-cuenta] [--auditoria]\n"
         "       [--valor-en-letras] [--resumen] [--parametros \"MOTOR=...\"]\n"
         "       [--formatos pdf,xlsx,rtf,json] [--separar CARPETA]\n"
         "       [--silencioso] [--estadisticas]\n"
         "       [opciones de conexión]",
         "liquida los contratos elegidos y escribe el reporte (y el de errores) en CARPETA",
         reportOptionSpecs(), runReport},
        {"verificar", nullptr,
         "--base ARCHIVO --empresa N --desde dd/mm/aaaa --hasta dd/mm/aaaa [como reporte]",
         "lista los contratos que se imprimirían incompletos o errados, sin liquidar",
         verificarOptionSpecs(), runVerificar},
    };
    return list;
}

const Command* findCommand(const QString& name) {
    for (const Command& c : commands())
        if (name == QLatin1String(c.name) || (c.alias != nullptr && name == QLatin1String(c.alias)))
            return &c;
    return nullptr;
}

QString generalHelp() {
    QString text = QStringLiteral("Uso: nmdulmo COMANDO [opciones]\n\nComandos:\n");
    for (const Command& c : commands())
        text +=
            QStringLiteral("  %1  %2\n")
                .arg(QString::fromLatin1(c.name).leftJustified(10), QString::fromUtf8(c.summary));
    QStringList earlier;
    for (const Command& c : commands())
        if (c.alias != nullptr)
            earlier << QStringLiteral("%1 = %2").arg(QLatin1String(c.alias), QLatin1String(c.name));
    text += QStringLiteral("\nTambién se aceptan los nombres anteriores de los comandos:\n  ") +
            earlier.join(QStringLiteral(", ")) + QStringLiteral(".\n");
    text += QStringLiteral(
        "\n\"nmdulmo COMANDO --help\" muestra las opciones de un comando; \"nmdulmo --version\", "
        "la versión.\nLa contraseña de la base de datos se toma de la variable de entorno "
        "NMDULMO_PASSWORD.\n\n");
    return text + exitStatuses();
}

QString commandHelp(const Command& command) {
    QString summary = QString::fromUtf8(command.summary);
    if (!summary.isEmpty())
        summary[0] = summary[0].toUpper();
    QString text =
        QStringLiteral("Uso: nmdulmo %1 %2\n\n%3.\n\n")
            .arg(QString::fromLatin1(command.name), QString::fromUtf8(command.usage), summary);
    if (command.alias != nullptr)
        text += QStringLiteral("También se acepta el nombre anterior: nmdulmo %1.\n\n")
                    .arg(QLatin1String(command.alias));
    text += QStringLiteral("Opciones:\n") + optionsHelp(command.options);
    const QString aliases = aliasesHelp(command.options);
    if (!aliases.isEmpty())
        text += QStringLiteral("\nTambién se aceptan los nombres anteriores:\n") + aliases +
                QStringLiteral(".\n");
    text += QStringLiteral("\nLa contraseña de la base de datos se toma de NMDULMO_PASSWORD.\n\n");
    return text + exitStatuses();
}

} // namespace nm::cli
