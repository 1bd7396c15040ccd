#pragma once
// The host's main window: loads the module's library, starts the session, embeds the returned
// window, forwards its own resizes through CambiarTamano and unloads the session when it closes.

#include "host/CNmDulmo.h"

#include <QLibrary>
#include <QMainWindow>

class QWidget;

struct ConexionHost {
    QString protocolo, alias, servidor, usuario, clave, empresa, extra;
    int32_t tarea = 1;
    QString versionCliente;
};

class HostWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit HostWindow(const QString& biblioteca);
    ~HostWindow() override;

    // Loads the library and starts the session; false with `error` set when it failed.
    bool abrir(const ConexionHost& conexion, QString& error);
    QWidget* modulo() const { return modulo_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void cerrarModulo();

    QLibrary biblioteca_;
    QWidget* contenedor_;
    QWidget* modulo_ = nullptr; // the embedded form (or its window container)
    bool propio_ = false;       // the form itself, resized through CambiarTamano
    decltype(&VOpUnLoadDll) unload_ = nullptr;
    decltype(&CambiarTamano) cambiarTamano_ = nullptr;
};
