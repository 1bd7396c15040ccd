#pragma once
// TCaptura: the suite's generic search-and-capture dialog. It shows a result set in a grid, lets
// the user narrow it by query by example and find a row by incremental search or by value, and on
// acceptance copies chosen columns of the current row into a list of values and, when a
// destination dataset is given, into fields of that dataset's current record.

#include "platform/core/TStringList.h"
#include "suite/SClientDataSet.h"

#include <QDialog>
#include <QString>
#include <memory>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace nm {

class RemoteServer;
class TDataSource;
class TVNDBQbe;
class TVNavegador;
class TVelnarDBgrid;
class TVnCmbCodigo;

// The component that asked for a capture: the dialog reads its name and LookUpField and, on
// acceptance, writes the looked-up column's text into ValorLookUp.
struct TCmpOrigen {
    QString Name;
    QString LookUpField;
    QString ValorLookUp;
};

// Set by the caller before showing the dialog: "S" lets an acceptance insert into an empty
// destination, respectively edit its current record.
extern QString gStPermInserta;
extern QString gStPermEdita;
// Column titles, one per result-set field in field order; empty: the field names.
extern TStringList gSlTitulos;
// The asking component; not owned, may be null (then no lookup value is written).
extern TCmpOrigen* gCmpOrigen;
// Kept by the dialog: the last search text that converted, and whether a double click on the
// grid accepted the dialog.
extern QString gStBusqueda;
extern bool gBoDobleClic;

class TCaptura : public QDialog {
    Q_OBJECT
public:
    // `servidor` serves CdsTmp's statements (not owned; may be set later on CdsTmp).
    explicit TCaptura(RemoteServer* servidor = nullptr, QWidget* parent = nullptr);
    ~TCaptura() override;

    // --- what a caller configures, shows and reads
    bool Abrir() const { return FBoAbrir; }
    void setAbrir(bool abrir) { FBoAbrir = abrir; } // true: open at once; false: QBE first
    TStringList& Variables() { return FVariables; } // result-set columns to capture
    TStringList& Destino() { return FDestino; }     // destination field per variable
    TClientDataSet* DataSet() const { return FDataSet; }
    void setDataSet(TClientDataSet* destino) { FDataSet = destino; } // not owned; may be null
    void setSentencia(const QString& sentencia);                     // CdsTmp's statement
    // Every value captured so far, one per variable and acceptance; never cleared by the dialog.
    TStringList& Valores() { return FValores; }
    // Shows the dialog modally and returns its result (a double click accepts but reports
    // Rejected: gBoDobleClic tells it). Clears gBoDobleClic first.
    int Capturar();

    // --- handlers
    void FormShow();
    void CdsTmpAfterOpen();
    void Datos1DataChange();
    void CmbCamposClick();
    void edtBusquedaKeyPress();
    void edtBusquedaChange();
    void SpeedButton1Click();
    void DBGrid1DblClick();
    void BitBtnAceptarClick();

    // --- components
    SClientDataSet CdsTmp{QStringLiteral("CdsTmp")};
    std::unique_ptr<TDataSource> Datos1;
    TVelnarDBgrid* DBGrid1;
    TVNavegador* VNavegador1;
    QLabel* Label1;
    TVnCmbCodigo* CmbCampos;
    QLabel* Label2;
    QLineEdit* edtBusqueda;
    QLabel* Label3;
    QLineEdit* edtValor;
    QToolButton* SpeedButton1;
    QFrame* PnlBotones;
    QPushButton* BitBtnAceptar;
    QPushButton* BitBtn2;
    TVNDBQbe* VNDBQbe1;
    QPushButton* BitBtn3;
    QFrame* PnlInformacion;
    QLabel* ImgVelnar;
    QLabel* LblFabricante;
    QLabel* LblVersion;
    QLabel* LblAutor;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void crearControles();
    // The acceptance's work for one variable; false when a message stopped the acceptance.
    bool capturarLinea(int i);
    // Opens CdsTmp without rows, so that its fields are known before the user states conditions;
    // the statement is left as it was.
    void conocerCampos();

    bool FBoAbrir = false;
    TStringList FValores;
    TStringList FVariables;
    TStringList FDestino;
    TClientDataSet* FDataSet = nullptr;
    bool FSondeo = false; // CdsTmp is opening without rows, to learn its fields
    int FAperturas = 0;   // openings of CdsTmp with rows asked for
};

// The module's lookup dialog, one of its three objects; null when none exists.
extern TCaptura* Captura;

// The unit's finalisation: clears its texts (the permissions and the last search text).
void limpiarUnidadCaptura();

} // namespace nm
