#pragma once
// TFrmProgress: the small window that reports the progress of a long loop and lets the user cancel
// it. It is shown without blocking its caller and lets pending messages through as it advances.

#include "data/Progreso.h"

#include <QDialog>
#include <QElapsedTimer>

class QLabel;
class QProgressBar;
class QPushButton;

namespace nm {

class TFrmProgress : public QDialog, public Progreso {
    Q_OBJECT
public:
    explicit TFrmProgress(QWidget* parent = nullptr);

    int ProgressBarPosition() const { return FProgressBarPosition; }
    void setProgressBarPosition(int value);
    int ProgressBarMax() const { return FProgressBarMax; }
    void setProgressBarMax(int value);
    const QString& TituloProgreso() const { return FTituloProgreso; }
    void setTituloProgreso(const QString& value);
    const QString& MensajeProgreso() const { return FMensajeProgreso; }
    void setMensajeProgreso(const QString& value);

    void Inicializar(const QString& pStTitulo, int pInMaximo);
    void Inicializar(int pInMaximo) override;
    void Inicializar(const QString& pStProcNomb, const QString& pStTitulo, int pInMaximo);
    void Titulo(const QString& pStTitulo);
    void Siguiente(const QString& pStMensage) override;
    void Estado(const QString& pStMensage);
    void Estado(const QString& pStMensage, int pSmConteo);
    // Counts in percent of pSmTotal (when given): the bar then shows pSmConteo * 100 / maximum.
    void Estado(const QString& pStMensage, int pSmConteo, int pSmTotal);
    void Finalizar() override;
    bool gBoCancel() const override { return FgBoCancel; }

    void BtnCancelClick();

    QLabel* ImgLogo;
    QLabel* lblMensaje;
    QLabel* lblSubMensaje;
    QLabel* LblRelacion;
    QProgressBar* ProgressBar1;
    QPushButton* BtnCancel;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refrescarRelacion();
    // Lets pending messages through (repaints, the Cancel button) at most every few tens of
    // milliseconds: a loop of thousands of steps would otherwise spend its time repainting.
    void dejarPasarMensajes(bool siempre);

    int FProgressBarPosition = 0;
    int FProgressBarMax = 0;
    QString FTituloProgreso;
    QString FMensajeProgreso;
    bool FgBoCancel = false;
    QElapsedTimer ultimoRepinte_;
};

} // namespace nm
