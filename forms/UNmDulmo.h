#pragma once
// TFrmNmDulmo: the settlement request form that the host embeds. It adds to the base process form
// the payment dates, the display options, the subtitle, the re-settlement number, the simulation
// switch, the employee grid and the Preview, Print and Errors buttons, keeps those inputs
// consistent, and is what the data module sees as the request form.

#include "data/FormaLiquidacion.h"
#include "data/Verificacion.h"
#include "suite/TFrmFormaProcesos.h"

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;

namespace nm {

class PageSink;
class PreparedReport;
class ReportesNmDulmo;
class TDtmNmDulmo;
class TVelnarDBgrid;
class TVnFecha;

// The window message a rejected date edit posts to the form (the platform's user base + 100).
constexpr int kMensajeFechaInvalida = 1124;

class TFrmNmDulmo : public TFrmFormaProcesos, public FormaLiquidacion {
    Q_OBJECT
public:
    // Binds the data module to the form, builds the controls and runs FormCreate.
    explicit TFrmNmDulmo(TDtmNmDulmo& datos, QWidget* parent = nullptr);
    ~TFrmNmDulmo() override;

    void FormCreate() override;
    void cmbEmpresaChange() override;

    // Handlers.
    void VNDBQbe1Click();
    void VnFecCesanClick();
    void VnFecFinalClick();
    void EdtFecExit();
    void EdtFecFinalExit();
    void EdtNroReliExit();
    void ChBxRepSimuClick();
    // The run of Preview, Print and their menu items (ends in the settlement report's preview),
    // and the error report's preview.
    void BitBtnProceso();
    void BtnErroresClick();
    // The check before a run, with the run's inputs, for the listed contracts: its findings; and
    // the menu item that shows them in the error report's preview.
    std::vector<Hallazgo> Verificar();
    void VerificarDatos1Click();
    // The two reports on this form's data module, made at first use.
    ReportesNmDulmo& Reportes();
    void Salir1Click();
    void PrepararPagina1Click();

    QString CodiUsua() const override;

    // FormaLiquidacion
    SDCOMConnection& DCOMCnction() override { return TFrmFormaProcesos::DCOMCnction(); }
    SClientDataSet& QryGeneral() override { return TFrmFormaProcesos::QryGeneral(); }
    int empresaItemIndex() const override;
    QString empresaCodigo() const override;
    int qbeTag() const override;
    void setTotalEmpleados(const QString& text) override;
    void setAceptaEnabled(bool enabled) override;
    bool erroresEnabled() const override;
    void setErroresEnabled(bool enabled) override;
    bool mostrarCuentaBancaria() const override;
    bool gBoMosVaba() const override { return FgBoMosVaba; }
    std::unique_ptr<Progreso> crearProgreso() override;

    // Controls.
    QFrame* Panel1;
    QLabel* LblFecCesan;
    QLineEdit* EdtFecCesan;
    TVnFecha* VnFecCesan;
    QLabel* Label2;
    QLineEdit* EdtFecFinal;
    TVnFecha* VnFecFinal;
    QCheckBox* ChBxMosVaba;
    QCheckBox* ChBxMosCuba;
    QCheckBox* ChBxRepSimu;
    QLabel* Label1;
    QLineEdit* EdtSubt;
    QLabel* Label3;
    QLineEdit* EdtNroReli;
    QLabel* Label4;
    TVelnarDBgrid* DBGrdEmpleados;
    QPushButton* BitBtnImprimir;
    QPushButton* BtnErrores;
    QMenu* Archivo1;
    QAction* PresentacionPreliminar1;
    QAction* Imprimir1;
    QAction* PrepararPagina1;
    QMenu* Herramientas1;
    QAction* VerificarDatos1;
    QAction* ValorEnLetras1; // checkable, off: the net pay in words on the settlement
    QAction* Salir1;

    bool FgBoMosVaba = false;

    // Replace the run or the error report as a whole (tests of the form's wiring).
    std::function<void(TFrmNmDulmo&)> alProcesar;
    std::function<void(TFrmNmDulmo&)> alVerErrores;
    // Where a prepared report goes ("frxReport3" or "frxRptError"): the modal preview when
    // empty; the command line exports it instead.
    std::function<void(PreparedReport& report, const QString& nombre)> alMostrarReporte;
    // The working set's progress: the progress window when empty; the command line writes lines.
    std::function<std::unique_ptr<Progreso>()> alCrearProgreso;
    // Where the settlement's pages go while they are prepared, each dropped once handed over
    // (the command line's exports), and the preparation's progress (false cancels it); when empty
    // the pages are collected for the preview and the progress window shows them.
    struct SalidasReporte {
        std::vector<PageSink*> salidas;
        std::function<bool(const PreparedReport& report, int paginas)> progreso;
    };
    std::function<SalidasReporte()> alPrepararLiquidacion;
    // Workers that prepare the settlement; 0: one per processor the process may use, at most 8.
    int hilosCorrida = 0;
    int hilos() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mensaje(int message, qintptr wParam, QObject* lParam) override;

private:
    void crearControles();
    void crearMenu();

    void mostrarReporte(PreparedReport& report, const QString& nombre);
    // The run's variables from the inputs (dates, payroll types, simulation, re-settlement
    // number), the company's severance codes and the payroll period.
    void prepararCorrida();

    TDtmNmDulmo& datos_;
    std::unique_ptr<ReportesNmDulmo> reportes_;
    bool enCorrida_ = false; // the progress window lets the buttons be pressed during a run
    bool enfocandoRechazada_ = false;
};

// The module's request form, one of its three objects; null when none exists.
extern TFrmNmDulmo* FrmNmDulmo;

} // namespace nm
