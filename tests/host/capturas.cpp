// Pictures of the module's windows as a user sees them at 1024 × 768, for a person to look at:
// the request form with a listed query, the query-by-example dialog, the settlement report's
// preview, Qt's own file dialog and a confirmation box, all under the module's session.
//
//   cmake --build --preset default --target capturas
// writes the PNG files to build/default/tests/host/capturas/ (or to the folder given).

#include "VentanaInicio.h"
#include "demo/DemoData.h"
#include "forms/UNmDulmo.h"
#include "host/Sesion.h"
#include "platform/report/PreparedReport.h"
#include "platform/report/preview/PreviewDialog.h"
#include "platform/report/preview/PreviewHooks.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageSinks.h"
#include "suite/TVNDBQbe.h"
#include "suite/TVnCmbCodigo.h"
#include "suite/TVnFecha.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>

using namespace nm;

namespace {

QString gCarpeta;
int gFallos = 0;

void guardar(QWidget* w, const char* nombre) {
    QCoreApplication::processEvents();
    const QString archivo = QDir(gCarpeta).filePath(QLatin1String(nombre));
    if (w->grab().save(archivo, "PNG")) {
        std::printf("%s %dx%d\n", archivo.toUtf8().constData(), w->width(), w->height());
    } else {
        std::fprintf(stderr, "no se pudo guardar %s\n", archivo.toUtf8().constData());
        ++gFallos;
    }
}

// Lets the event loop run a while (a folder's files are listed in the background).
void esperar(int ms) {
    QEventLoop bucle;
    QTimer::singleShot(ms, &bucle, &QEventLoop::quit);
    bucle.exec();
}

void paso(const char* texto) {
    std::fprintf(stderr, "capturas: %s\n", texto);
}

// Fills the query-by-example dialog as a user would, takes its picture and accepts it.
void llenarQbe(int intentos) {
    QWidget* dialogo = QApplication::activeModalWidget();
    if (dialogo == nullptr || dialogo->objectName() != QLatin1String("QbeDialog")) {
        if (intentos > 0)
            QTimer::singleShot(100, [intentos] { llenarQbe(intentos - 1); });
        else
            paso("no apareció la consulta por ejemplo");
        return;
    }
    auto* campo = dialogo->findChild<QComboBox*>(QStringLiteral("CmbCampo"));
    auto* operador = dialogo->findChild<QComboBox*>(QStringLiteral("CmbOperador"));
    auto* valor = dialogo->findChild<QLineEdit*>(QStringLiteral("EdtValor"));
    auto* agregar = dialogo->findChild<QAbstractButton*>(QStringLiteral("BtnAgregar"));
    auto* aceptar = dialogo->findChild<QAbstractButton*>(QStringLiteral("BtnAceptar"));
    campo->setCurrentIndex(campo->findData(QStringLiteral("cod_empl")));
    operador->setCurrentIndex(operador->findText(QStringLiteral(">")));
    valor->setText(QStringLiteral("0"));
    agregar->click();
    // The text field's operators, the widest of them chosen.
    campo->setCurrentIndex(campo->findData(QStringLiteral("ape_empl")));
    operador->setCurrentIndex(operador->findText(QStringLiteral("empieza por")));
    guardar(dialogo, "02-consulta-por-ejemplo.png");
    valor->clear();
    aceptar->click();
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Velnar Nómina"));
    gCarpeta = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("capturas");
    QDir().mkpath(gCarpeta);
    QTemporaryDir tmp;
    const QString demo = tmp.filePath(QStringLiteral("demo.db"));
    DemoData::generate(demo, 40);

    // nmhost's start window, as the desktop's menu opens it with the demo's file; what it
    // remembers goes to the temporary folder, not to the user's settings.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, tmp.filePath("ajustes"));
    {
        VentanaInicio inicio(demo);
        inicio.show();
        QCoreApplication::processEvents();
        guardar(&inicio, "13-ventana-inicio.png");
    }

    IniciarSesion(1, {QStringLiteral("SQLITE"), demo, QString(), QStringLiteral("ADMIN"), QString(),
                      QStringLiteral("1"), QString(), QStringLiteral("1.0.0")});
    TFrmNmDulmo* forma = formaSesion();
    QWidget host; // the suite's window around the embedded form
    host.setWindowTitle(QStringLiteral("Velnar Nómina"));
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(forma);
    host.resize(1024, 768);
    host.show();
    QCoreApplication::processEvents();

    RecordingMessageSink mensajes; // the run's messages go to the output, not to boxes
    Application().setMessageSink(&mensajes);
    paso("consulta por ejemplo");
    QTimer::singleShot(0, [] { llenarQbe(30); });
    forma->findChild<TVNDBQbe*>(QStringLiteral("VNDBQbe1"))->click();
    guardar(&host, "01-forma.png");

    PreparedReport reporte;
    forma->alMostrarReporte = [&reporte](PreparedReport& r, const QString&) { reporte = r; };
    // The final date's calendar, opened on the date just typed.
    forma->EdtFecFinal->setText(QStringLiteral("31/12/2019"));
    QTimer::singleShot(300, [] {
        QWidget* calendario = QApplication::activeModalWidget();
        if (calendario == nullptr || calendario->objectName() != QLatin1String("DlgCalendario")) {
            paso("no apareció el calendario");
            ++gFallos;
            return;
        }
        guardar(calendario, "09-calendario.png");
        static_cast<QDialog*>(calendario)->reject();
    });
    forma->VnFecFinal->click();

    paso("corrida");
    forma->EdtFecCesan->setText(QStringLiteral("01/01/2019"));
    forma->EdtFecFinal->setText(QStringLiteral("31/12/2019"));
    forma->BitBtnProceso();
    for (const auto& m : mensajes.entries())
        std::fprintf(stderr, "mensaje: %s\n", m.text.toUtf8().constData());
    paso("vista previa");
    PreviewDialog vista(reporte, &host);
    vista.setExportName(QStringLiteral("liquidacion-1-20191231")); // as the form names it
    vista.resize(980, 768);
    vista.show();
    QCoreApplication::processEvents();
    vista.pageBox()->setValue(2);
    guardar(&vista, "12-vista-previa-980.png");
    vista.resize(1024, 768);
    QCoreApplication::processEvents();
    guardar(&vista, "03-vista-previa-1024.png");
    vista.zoomBox()->setCurrentIndex(vista.zoomBox()->findText(QStringLiteral("Dos páginas")));
    emit vista.zoomBox()->activated(vista.zoomBox()->currentIndex());
    guardar(&vista, "04-vista-previa-dos-paginas.png");
    // Quick export twice into the same folder: the second one asks before replacing.
    previewHooks().quickExportFolder = tmp.path();
    vista.action(QStringLiteral("actQuickExport"))->trigger();
    guardar(&vista, "07-vista-previa-exportada.png");
    QTimer::singleShot(300, [] {
        if (auto* caja = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            guardar(caja, "06-confirmacion.png");
            caja->button(QMessageBox::No)->click();
        } else {
            paso("no apareció la confirmación");
            ++gFallos;
        }
    });
    vista.action(QStringLiteral("actQuickExport"))->trigger();
    guardar(&vista, "08-vista-previa-no-reemplazada.png");

    // The error report of the same run, as the Errors button shows it.
    paso("reporte de errores");
    {
        PreparedReport errores;
        forma->alMostrarReporte = [&errores](PreparedReport& r, const QString&) { errores = r; };
        forma->BtnErroresClick();
        PreviewDialog vistaErrores(errores, &host);
        vistaErrores.resize(1024, 768);
        vistaErrores.show();
        QCoreApplication::processEvents();
        guardar(&vistaErrores, "10-reporte-errores.png");
    }

    paso("diálogos");
    // Print and Export as the preview opens them: the report's file proposed, in the folder
    // of the last export.
    auto capturarDialogo = [](const char* nombre, QSize tamano) {
        QTimer::singleShot(300, [nombre, tamano] {
            auto* dialogo = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (dialogo == nullptr) {
                paso("no apareció el diálogo");
                ++gFallos;
                return;
            }
            if (tamano.isValid())
                dialogo->resize(tamano);
            esperar(500); // the folder's files are listed in the background
            guardar(dialogo, nombre);
            dialogo->reject();
        });
    };
    capturarDialogo("11-dialogo-imprimir.png", QSize());
    vista.action(QStringLiteral("actPrint"))->trigger();
    capturarDialogo("05-dialogo-archivo.png", QSize(900, 500));
    vista.action(QStringLiteral("actExportPdf"))->trigger();
    vista.close();

    host.hide();
    forma->setParent(nullptr);
    TerminarSesion();
    Application().setMessageSink(nullptr);
    return gFallos == 0 ? 0 : 1;
}
