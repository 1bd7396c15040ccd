#include "Automatizacion.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <cstdio>

namespace {

void aviso(const QString& texto) {
    std::fprintf(stderr, "nmhost: %s\n", texto.toUtf8().constData());
}

// Fills the query-by-example dialog once it is up, retrying while it is not shown yet.
void llenarDialogo(const QStringList& condiciones, int intentos) {
    QWidget* dialogo = QApplication::activeModalWidget();
    if (dialogo == nullptr || dialogo->objectName() != QLatin1String("QbeDialog")) {
        if (intentos > 0)
            QTimer::singleShot(
                100, [condiciones, intentos] { llenarDialogo(condiciones, intentos - 1); });
        else
            aviso(QStringLiteral("no apareció el diálogo de consulta por ejemplo"));
        return;
    }
    auto* campo = dialogo->findChild<QComboBox*>(QStringLiteral("CmbCampo"));
    auto* operador = dialogo->findChild<QComboBox*>(QStringLiteral("CmbOperador"));
    auto* valor = dialogo->findChild<QLineEdit*>(QStringLiteral("EdtValor"));
    auto* agregar = dialogo->findChild<QAbstractButton*>(QStringLiteral("BtnAgregar"));
    auto* aceptar = dialogo->findChild<QAbstractButton*>(QStringLiteral("BtnAceptar"));
    if (!campo || !operador || !valor || !agregar || !aceptar) {
        aviso(QStringLiteral("el diálogo de consulta no tiene los controles esperados"));
        return;
    }
    for (const QString& condicion : condiciones) {
        const QStringList partes = condicion.split(QLatin1Char('|'));
        if (partes.size() != 3) {
            aviso(QStringLiteral("condición no válida (campo|operador|valor): %1").arg(condicion));
            continue;
        }
        int indice = campo->findData(partes[0]);
        if (indice < 0)
            indice = campo->findText(partes[0]);
        if (indice < 0) {
            aviso(QStringLiteral("el campo %1 no está en la consulta").arg(partes[0]));
            continue;
        }
        campo->setCurrentIndex(indice);
        operador->setCurrentIndex(operador->findText(partes[1]));
        valor->setText(partes[2]);
        agregar->click();
    }
    aceptar->click();
}

} // namespace

void programarPasos(QWidget* ventana, QWidget* modulo, const PasosAutomaticos& pasos) {
    QPointer<QWidget> destino(ventana);
    int espera = 500;
    if (!pasos.condiciones.isEmpty()) {
        QTimer::singleShot(espera, [modulo, condiciones = pasos.condiciones] {
            auto* qbe = modulo->findChild<QAbstractButton*>(QStringLiteral("VNDBQbe1"));
            if (qbe == nullptr) {
                aviso(QStringLiteral("el módulo no tiene el botón de consulta por ejemplo"));
                return;
            }
            QTimer::singleShot(0, [condiciones] { llenarDialogo(condiciones, 50); });
            qbe->click();
        });
        espera += 1000;
    }
    if (!pasos.captura.isEmpty()) {
        QTimer::singleShot(espera, [destino, archivo = pasos.captura] {
            if (destino && !destino->grab().save(archivo, "PNG"))
                aviso(QStringLiteral("no se pudo guardar la captura en %1").arg(archivo));
        });
        espera += 200;
    }
    if (pasos.salirTrasMs >= 0)
        QTimer::singleShot(espera + pasos.salirTrasMs, [destino,
                                                        modulo = QPointer<QWidget>(modulo)] {
            // What the unattended run ended with, for whoever started it.
            if (modulo)
                if (auto* total = modulo->findChild<QLabel*>(QStringLiteral("LblTotalEmpleados")))
                    std::printf("Empleados: %s\n", total->text().toUtf8().constData());
            if (destino)
                destino->close();
            QApplication::quit();
        });
}
