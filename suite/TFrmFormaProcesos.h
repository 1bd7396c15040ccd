#pragma once
// The suite's base process form: the connection to the application server built from the session
// globals, the company combo filled from gn_empre, the general-purpose query, the Preview /
// Cancel / Help buttons, the query-by-example button, the employee count, the main menu and the
// layout panels. Forms of the suite's modules derive from it; a company change leaves the
// company's code in the application object's Tag and its database driver in gStDriver.

#include "platform/remote/SDCOMConnection.h"
#include "suite/SClientDataSet.h"

#include <QWidget>
#include <memory>

class QFrame;
class QLabel;
class QMenuBar;
class QProgressBar;
class QPushButton;
class QScrollArea;

namespace nm {

class TVNDBQbe;
class TVnCmbCodigo;

// The form's notes: its title and name, as the suite's help and menus know it.
struct NotasForma {
    QString titulo;
    QString nombre;
};

class TFrmFormaProcesos : public QWidget {
    Q_OBJECT
public:
    explicit TFrmFormaProcesos(QWidget* parent = nullptr);
    ~TFrmFormaProcesos() override;

    // Connects DCOMCnction from the session globals, fills cmbEmpresa, and selects the session's
    // company (gStParEmp) when it is listed. Derived forms do their set-up first, then call it.
    virtual void FormCreate();
    // Company chosen: Tag := its code, gStDriver := its driver. Overrides call it first.
    virtual void cmbEmpresaChange();

    // Resize of the embedded form: width and height, or the height alone.
    void CambiarTamano(int ancho, int alto);
    void CambiarAltura(int alto);

    SDCOMConnection& DCOMCnction() { return dcomCnction_; }
    SClientDataSet& QryGeneral() { return qryGeneral_; }
    NotasForma NotasVelnar;

    TVnCmbCodigo* cmbEmpresa;
    TVNDBQbe* VNDBQbe1;
    QPushButton* BitBtnAcepta;
    QPushButton* BitBtnCancela;
    QPushButton* BitBtnAyuda;
    QLabel* LblTotalEmpleados;
    QMenuBar* MnMnuPrincipal;
    QScrollArea* ScrollBox;
    QWidget* ScrollBoxContenido; // where the form's controls sit, at their own positions
    QFrame* PnlEmpresa;
    QFrame* PnlOkCancel;
    QFrame* Panel3;
    QLabel* LblPanel3;
    QFrame* PnlStatus;
    QProgressBar* ProgressBar1;

protected:
    bool event(QEvent* event) override;
    // A posted window message (PostMessage), handled on the event loop after its poster.
    virtual void mensaje(int message, qintptr wParam, QObject* lParam);

private:
    void conectar();
    SDCOMConnection dcomCnction_;
    SClientDataSet qryGeneral_;
    void llenarEmpresas();
};

} // namespace nm
