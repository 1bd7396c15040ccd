#include "forms/Uprogres.h"

#include "platform/core/Format.h"
#include "platform/ui/Application.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

namespace nm {

namespace {
QPixmap logo() {
    QPixmap pixmap(138, 48);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 138, 48);
    gradient.setColorAt(0, QColor(0x1F, 0x4E, 0x79));
    gradient.setColorAt(1, QColor(0x2E, 0x86, 0xC1));
    painter.setBrush(gradient);
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(0, 0, 138, 48), 6, 6);
    painter.setPen(Qt::white);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(20);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, 138, 48), Qt::AlignCenter, QStringLiteral("Velnar"));
    return pixmap;
}

// The platform's Trim: blanks and control characters at both ends.
QString recortar(const QString& text) {
    qsizetype start = 0, end = text.size();
    while (start < end && text.at(start).unicode() <= u' ')
        ++start;
    while (end > start && text.at(end - 1).unicode() <= u' ')
        --end;
    return text.mid(start, end - start);
}
} // namespace

TFrmProgress::TFrmProgress(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FrmProgress"));
    setWindowTitle(QStringLiteral("Estado de proceso: "));
    // No border icons, fixed border.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(false);
    setFixedSize(585, 98);
    QFont fuente(QStringLiteral("MS Sans Serif"));
    fuente.setPixelSize(11);
    setFont(fuente);

    ImgLogo = new QLabel(this);
    ImgLogo->setObjectName(QStringLiteral("ImgLogo"));
    ImgLogo->setGeometry(8, 24, 138, 48);
    ImgLogo->setPixmap(logo());
    lblMensaje = new QLabel(this);
    lblMensaje->setObjectName(QStringLiteral("lblMensaje"));
    lblMensaje->setGeometry(160, 8, 350, 14);
    lblSubMensaje = new QLabel(this);
    lblSubMensaje->setObjectName(QStringLiteral("lblSubMensaje"));
    lblSubMensaje->setGeometry(160, 24, 417, 14);
    LblRelacion = new QLabel(this);
    LblRelacion->setObjectName(QStringLiteral("LblRelacion"));
    LblRelacion->setGeometry(520, 8, 56, 14);
    LblRelacion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(160, 40, 417, 14);
    ProgressBar1->setRange(0, 0);
    ProgressBar1->setTextVisible(false);
    // An empty range would make the bar a busy indicator: keep it still at 0 of 0.
    ProgressBar1->setMaximum(1);
    ProgressBar1->setValue(0);
    BtnCancel = new QPushButton(QStringLiteral("Cancelar"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    BtnCancel->setGeometry(328, 64, 89, 28);
    BtnCancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    connect(BtnCancel, &QPushButton::clicked, this,
            [this] { Application().guard([this] { BtnCancelClick(); }); });

    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    FgBoCancel = false;
}

void TFrmProgress::refrescarRelacion() {
    if (FProgressBarPosition < FProgressBarMax)
        LblRelacion->setText(Format(QStringLiteral("%d/%d "),
                                    {Variant(FProgressBarPosition), Variant(FProgressBarMax)}));
    else
        LblRelacion->setText(
            Format(QStringLiteral("%d/%d "), {Variant(FProgressBarMax), Variant(FProgressBarMax)}));
}

void TFrmProgress::setProgressBarPosition(int value) {
    FProgressBarPosition = value;
    ProgressBar1->setValue(qBound(ProgressBar1->minimum(), value, ProgressBar1->maximum()));
    refrescarRelacion();
}

void TFrmProgress::setProgressBarMax(int value) {
    FProgressBarMax = value;
    ProgressBar1->setMaximum(value > 0 ? value : 1);
    refrescarRelacion();
}

void TFrmProgress::setTituloProgreso(const QString& value) {
    FTituloProgreso = recortar(value);
    setWindowTitle(FTituloProgreso);
}

void TFrmProgress::dejarPasarMensajes(bool siempre) {
    constexpr qint64 kIntervaloMs = 40;
    if (!siempre && ultimoRepinte_.isValid() && ultimoRepinte_.elapsed() < kIntervaloMs)
        return;
    Application().ProcessMessages();
    ultimoRepinte_.start();
}

void TFrmProgress::setMensajeProgreso(const QString& value) {
    FMensajeProgreso = recortar(value);
    lblSubMensaje->setText(FMensajeProgreso);
    dejarPasarMensajes(false);
}

void TFrmProgress::Inicializar(const QString& pStTitulo, int pInMaximo) {
    lblMensaje->setText(recortar(pStTitulo));
    lblSubMensaje->clear();
    LblRelacion->clear();
    setProgressBarMax(pInMaximo < 0 ? 0 : pInMaximo);
    setProgressBarPosition(0);
    Application().ProcessMessages();
    FgBoCancel = false;
    if (!isVisible())
        show();
}

void TFrmProgress::Inicializar(int pInMaximo) {
    Inicializar(QStringLiteral("Procesando Información ..."), pInMaximo);
}

void TFrmProgress::Inicializar(const QString& pStProcNomb, const QString& pStTitulo,
                               int pInMaximo) {
    setTituloProgreso(pStProcNomb);
    Inicializar(pStTitulo, pInMaximo);
}

void TFrmProgress::Titulo(const QString& pStTitulo) {
    lblMensaje->setText(pStTitulo);
}

void TFrmProgress::Siguiente(const QString& pStMensage) {
    setMensajeProgreso(pStMensage);
    setProgressBarPosition(FProgressBarPosition + 1);
    // The last step is always shown.
    dejarPasarMensajes(FProgressBarPosition >= FProgressBarMax);
}

void TFrmProgress::Estado(const QString& pStMensage) {
    setMensajeProgreso(pStMensage);
}

void TFrmProgress::Estado(const QString& pStMensage, int pSmConteo) {
    setMensajeProgreso(pStMensage);
    setProgressBarPosition(pSmConteo);
}

void TFrmProgress::Estado(const QString& pStMensage, int pSmConteo, int pSmTotal) {
    setMensajeProgreso(pStMensage);
    if (pSmTotal != 0)
        setProgressBarMax(pSmTotal);
    if (FProgressBarMax > 0)
        setProgressBarPosition(pSmConteo * 100 / FProgressBarMax);
}

void TFrmProgress::Finalizar() {
    hide();
}

void TFrmProgress::BtnCancelClick() {
    if (AskYesNo(QStringLiteral("Esta seguro de cancelar el proceso?"))) {
        FgBoCancel = true;
        hide();
    }
}

void TFrmProgress::showEvent(QShowEvent* event) {
    FgBoCancel = false;
    setWindowTitle(recortar(FTituloProgreso).isEmpty() ? Application().Title() : FTituloProgreso);
    QDialog::showEvent(event);
}

} // namespace nm
