// nmhost: opens the settlement module the way the suite's host does.
//
//   nmhost PROTOCOLO ALIAS SERVIDOR [CONDICION] [opciones]
//   nmhost [ARCHIVO]          (the desktop's menu: the start window, see VentanaInicio.h)
//
// The connection is given by position; the fourth parameter is the employee condition the module
// reads from this process's command line ("SQL" followed by the host's own SQL, which closes the
// parenthesis the module opens), so the options must come after it. The password is read from
// NMDULMO_PASSWORD or asked for; it is never an argument.

#include "Automatizacion.h"
#include "HostWindow.h"
#include "VentanaInicio.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QInputDialog>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QTimer>
#include <QTranslator>
#include <algorithm>
#include <cstdio>

namespace {

int fallar(const QString& texto) {
    std::fprintf(stderr, "nmhost: %s\n", texto.toUtf8().constData());
    return 1;
}

// Installed, the module's library sits in its own folder beside bin/; in the build tree, where the
// build put it.
QString bibliotecaPorDefecto() {
    const QString instalada = QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                              QStringLiteral(NMHOST_BIBLIOTECA_INSTALADA);
    if (QFileInfo::exists(instalada))
        return QFileInfo(instalada).canonicalFilePath();
    return QStringLiteral(NMHOST_BIBLIOTECA);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("nmhost"));
    QApplication::setApplicationDisplayName(QStringLiteral("Velnar Nómina"));
    QApplication::setApplicationVersion(QStringLiteral(NMDULMO_VERSION));
    // The help and the start window in Spanish, like the module (Qt's own catalogue, from
    // qt6-translations-l10n; without it they stay in English).
    QTranslator qtEspanol;
    if (qtEspanol.load(QLocale(QLocale::Spanish, QLocale::Colombia), QStringLiteral("qtbase"),
                       QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtEspanol);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Abre el módulo de liquidación final de contratos de la nómina Velnar.\n\n"
        "Sin parámetros, o solo con un archivo de base de datos SQLite (así lo abre el menú del "
        "escritorio), muestra la ventana de inicio: el archivo de la base de datos o el "
        "servidor (PostgreSQL u ODBC), el usuario y la empresa; recuerda la última elección.\n"
        "Con PROTOCOLO ALIAS SERVIDOR abre directamente esa conexión. La contraseña se toma de "
        "NMDULMO_PASSWORD o se pregunta; nunca es un parámetro."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(
        QStringLiteral("protocolo"),
        QStringLiteral("SQLITE, PSQL u ODBC; sin parámetros, o solo con un archivo SQLite, se "
                       "abre la ventana de inicio que pide la base de datos y la empresa"));
    parser.addPositionalArgument(
        QStringLiteral("alias"),
        QStringLiteral("archivo SQLite, base de datos PostgreSQL u origen ODBC"));
    parser.addPositionalArgument(QStringLiteral("servidor"),
                                 QStringLiteral("host[:puerto] (vacío para SQLite)"));
    parser.addPositionalArgument(
        QStringLiteral("condicion"),
        QStringLiteral("opcional: \"SQL<condición>)\" para la primera lista de empleados"),
        QStringLiteral("[condicion]"));
    const QCommandLineOption usuario(QStringLiteral("usuario"), QStringLiteral("Usuario."),
                                     QStringLiteral("usuario"),
                                     qEnvironmentVariable("USER", QStringLiteral("nomina")));
    const QCommandLineOption empresa(QStringLiteral("empresa"),
                                     QStringLiteral("Empresa que se elige al abrir."),
                                     QStringLiteral("codigo"));
    const QCommandLineOption extra(QStringLiteral("extra"),
                                   QStringLiteral("Parámetros adicionales del módulo."),
                                   QStringLiteral("texto"));
    const QCommandLineOption biblioteca(QStringLiteral("biblioteca"),
                                        QStringLiteral("Ruta de la biblioteca del módulo."),
                                        QStringLiteral("ruta"), bibliotecaPorDefecto());
    const QCommandLineOption qbe(
        QStringLiteral("auto-qbe"),
        QStringLiteral("Consulta por ejemplo automática: campo|operador|valor (repetible)."),
        QStringLiteral("condicion"));
    const QCommandLineOption captura(QStringLiteral("captura"),
                                     QStringLiteral("Guarda una imagen PNG de la ventana."),
                                     QStringLiteral("archivo"));
    const QCommandLineOption salir(QStringLiteral("salir-tras"),
                                   QStringLiteral("Cierra tras los pasos automáticos (ms)."),
                                   QStringLiteral("ms"));
    parser.addOptions({usuario, empresa, extra, biblioteca, qbe, captura, salir});
    parser.process(app);

    const QStringList posicionales = parser.positionalArguments();
    if (posicionales.size() == 2 || posicionales.size() > 4)
        return fallar(QStringLiteral("uso: nmhost [ARCHIVO] | PROTOCOLO ALIAS SERVIDOR "
                                     "[CONDICION] [opciones]"));
    if (posicionales.size() == 4 && QApplication::arguments().value(4) != posicionales[3])
        return fallar(QStringLiteral(
            "la condición de empleados debe ser el cuarto parámetro, antes de las opciones"));

    ConexionHost conexion;
    conexion.usuario = parser.value(usuario);
    conexion.empresa = parser.value(empresa);
    conexion.extra = parser.value(extra);
    conexion.versionCliente = QStringLiteral("1.0.0;2026-01-01");
    if (posicionales.size() <= 1) {
        // From the desktop's menu, with a database file or none: the start window asks for
        // the connection and the company, offering the last choice.
        VentanaInicio inicio(posicionales.value(0));
        // Unattended (a demonstration, the package's test): a picture of the window, then
        // it closes as if cancelled.
        if (parser.isSet(captura))
            QTimer::singleShot(300, &inicio, [&inicio, archivo = parser.value(captura)] {
                if (!inicio.grab().save(archivo, "PNG"))
                    std::fprintf(stderr, "nmhost: no se pudo guardar %s\n",
                                 archivo.toUtf8().constData());
            });
        if (parser.isSet(salir))
            QTimer::singleShot(std::max(400, parser.value(salir).toInt()), &inicio,
                               &QDialog::reject);
        if (inicio.exec() != QDialog::Accepted)
            return 0;
        const EleccionInicio e = inicio.eleccion();
        conexion.protocolo = e.protocolo;
        conexion.alias = e.alias;
        conexion.servidor = e.servidor;
        conexion.usuario = e.usuario.isEmpty() ? conexion.usuario : e.usuario;
        conexion.empresa = e.empresa;
        conexion.clave = e.clave;
    } else {
        conexion.protocolo = posicionales[0];
        conexion.alias = posicionales[1];
        conexion.servidor = posicionales[2];
    }
    if (conexion.protocolo.trimmed().toUpper() == QLatin1String("SQLITE") ||
        conexion.protocolo.trimmed().isEmpty()) {
        // An SQLite file has no login; a relative path is the user's, not the library's.
        conexion.alias = QFileInfo(conexion.alias).absoluteFilePath();
        conexion.clave = qEnvironmentVariable("NMDULMO_PASSWORD");
    } else if (!conexion.clave.isEmpty()) {
        // Typed in the start window.
    } else if (qEnvironmentVariableIsSet("NMDULMO_PASSWORD")) {
        conexion.clave = qEnvironmentVariable("NMDULMO_PASSWORD");
    } else {
        bool ok = false;
        conexion.clave =
            QInputDialog::getText(nullptr, QStringLiteral("Velnar Nómina"),
                                  QStringLiteral("Contraseña de %1:").arg(conexion.usuario),
                                  QLineEdit::Password, QString(), &ok);
        if (!ok)
            return 1;
    }

    HostWindow ventana(parser.value(biblioteca));
    QString error;
    if (!ventana.abrir(conexion, error))
        return fallar(error);
    conexion.clave.fill(QChar(u' '));
    ventana.show();

    PasosAutomaticos pasos;
    pasos.condiciones = parser.values(qbe);
    pasos.captura = parser.value(captura);
    if (parser.isSet(salir))
        pasos.salirTrasMs = parser.value(salir).toInt();
    programarPasos(&ventana, ventana.modulo(), pasos);
    return app.exec();
}
