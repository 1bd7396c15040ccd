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
        {"init-db", "ARCHIVO [--forzar] [opciones de conexión]",
         "crea la base de datos vacía (solo el esquema)", dbOptionSpecs(false), runInitDb},
        {"demo-db", "ARCHIVO [--contratos N] [--semilla S] [--forzar] [opciones de conexión]",
         "crea la base de datos de la empresa de demostración", dbOptionSpecs(true), runDemoDb},
        {"report",
         "--base ARCHIVO --empresa N --desde dd/mm/aaaa --hasta dd/mm/aaaa --salida CARPETA\n"
         "       [--condicion \"SQL ...\" | --qbe campo|operador|valor ...] [--simulacion]\n"
         "       [--reliquidacion N] [--sin-valor-base] [--sin-cuenta] [--auditoria]\n"
         "       [--valor-en-letras] [--resumen] [--parametros \"MOTOR=...\"]\n"
         "       [--formatos pdf,xlsx,rtf,json] [--separar CARPETA]\n"
         "       [--silencioso] [--estadisticas]\n"
         "       [opciones de conexión]",
         "liquida los contratos elegidos y escribe el reporte (y el de errores) en CARPETA",
         reportOptionSpecs(), runReport},
        {"verificar",
         "--base ARCHIVO --empresa N --desde dd/mm/aaaa --hasta dd/mm/aaaa [como report]",
         "lista los contratos que se imprimirían incompletos o errados, sin liquidar",
         verificarOptionSpecs(), runVerificar},
    };
    return list;
}

QString generalHelp() {
    QString text = QStringLiteral("Uso: nmdulmo COMANDO [opciones]\n\nComandos:\n");
    for (const Command& c : commands())
        text +=
            QStringLiteral("  %1  %2\n")
                .arg(QString::fromLatin1(c.name).leftJustified(8), QString::fromUtf8(c.summary));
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
        QStringLiteral("Uso: nmdulmo %1 %2\n\n%3.\n\nOpciones:\n")
            .arg(QString::fromLatin1(command.name), QString::fromUtf8(command.usage), summary);
    text += optionsHelp(command.options);
    const QString aliases = aliasesHelp(command.options);
    if (!aliases.isEmpty())
        text += QStringLiteral("\nTambién se aceptan los nombres anteriores:\n") + aliases +
                QStringLiteral(".\n");
    text += QStringLiteral("\nLa contraseña de la base de datos se toma de NMDULMO_PASSWORD.\n\n");
    return text + exitStatuses();
}

} // namespace nm::cli
