#include "HostWindow.h"

#include <QCloseEvent>
#include <QResizeEvent>
#include <QWidget>
#include <QWindow>

HostWindow::HostWindow(const QString& biblioteca) : biblioteca_(biblioteca) {
    setObjectName(QStringLiteral("HostWindow"));
    setWindowTitle(QStringLiteral("Velnar Nómina"));
    contenedor_ = new QWidget(this);
    contenedor_->setObjectName(QStringLiteral("ContenedorModulo"));
    contenedor_->installEventFilter(this);
    setCentralWidget(contenedor_);
    resize(680, 520);
}

HostWindow::~HostWindow() {
    cerrarModulo();
}

bool HostWindow::abrir(const ConexionHost& c, QString& error) {
    if (!biblioteca_.load()) {
        error = QStringLiteral("No se pudo cargar el módulo: %1").arg(biblioteca_.errorString());
        return false;
    }
    auto load = reinterpret_cast<decltype(&VOpLoadDllW)>(biblioteca_.resolve("VOpLoadDllW"));
    unload_ = reinterpret_cast<decltype(&VOpUnLoadDll)>(biblioteca_.resolve("VOpUnLoadDll"));
    cambiarTamano_ =
        reinterpret_cast<decltype(&CambiarTamano)>(biblioteca_.resolve("CambiarTamano"));
    if (load == nullptr || unload_ == nullptr || cambiarTamano_ == nullptr) {
        error = QStringLiteral("El módulo no exporta VOpLoadDllW, VOpUnLoadDll y CambiarTamano");
        return false;
    }
    auto w = [](const QString& s) { return reinterpret_cast<const char16_t*>(s.utf16()); };
    const uintptr_t ventana = load(c.tarea, w(c.protocolo), w(c.alias), w(c.servidor), w(c.usuario),
                                   w(c.clave), w(c.empresa), w(c.extra), w(c.versionCliente));
    if (ventana == 0) {
        error = QStringLiteral("El módulo no pudo iniciar la sesión");
        return false;
    }
    // The library lives in this process: its form is a widget of this application and is
    // simply taken in. A window of another toolkit would need the window container.
    if (QWidget* forma = QWidget::find(static_cast<WId>(ventana))) {
        forma->setParent(contenedor_);
        modulo_ = forma;
        propio_ = true;
        setWindowTitle(forma->windowTitle());
    } else {
        QWindow* extranjera = QWindow::fromWinId(static_cast<WId>(ventana));
        modulo_ = QWidget::createWindowContainer(extranjera, contenedor_);
    }
    modulo_->move(0, 0);
    modulo_->show();
    cambiarTamano_(contenedor_->width(), contenedor_->height());
    return true;
}

void HostWindow::cerrarModulo() {
    if (unload_ != nullptr && modulo_ != nullptr) {
        modulo_ = nullptr;
        unload_();
    }
}

void HostWindow::closeEvent(QCloseEvent* event) {
    cerrarModulo();
    event->accept();
}

bool HostWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == contenedor_ && event->type() == QEvent::Resize && modulo_ != nullptr) {
        const QSize tamano = static_cast<QResizeEvent*>(event)->size();
        if (propio_)
            cambiarTamano_(tamano.width(), tamano.height());
        else
            modulo_->resize(tamano);
    }
    return QMainWindow::eventFilter(watched, event);
}
