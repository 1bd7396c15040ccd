/*
 * Builds a process window with a company selector on top, a scrolling work area and a status
 * strip, and ties it to a server connection. The constructor only creates widgets and wiring;
 * FormCreate must follow to open the connection, load the companies and select the configured one.
 * Choosing a company publishes its code as the application's tag and the driver name in a global,
 * where other code can read them. Session settings come from globals that must be filled before
 * FormCreate runs.
 */
#include "suite/TFrmFormaProcesos.h"

#include "platform/core/Exception.h"
#include "platform/core/Format.h"
#include "platform/ui/Application.h"
#include "platform/ui/PostedMessage.h"
#include "suite/TVNDBQbe.h"
#include "suite/TVnCmbCodigo.h"
#include "suite/Ugnproce.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace nm {

namespace {
// The parent given here owns the frame, so nobody has to delete it.
QFrame* panel(QWidget* parent, const char* name) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QString::fromLatin1(name));
    frame->setFrameShape(QFrame::Panel);
    frame->setFrameShadow(QFrame::Raised);
    return frame;
}

QPushButton* boton(QWidget* parent, const char* name, const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}
} // namespace

TFrmFormaProcesos::TFrmFormaProcesos(QWidget* parent) : QWidget(parent) {
    qryGeneral_.SetName(QStringLiteral("QryGeneral"));
    qryGeneral_.SetProviderName(QStringLiteral("DtsPGeneral"));
    // Only ties the query to the connection, which stays unopened until conectar runs.
    qryGeneral_.SetRemoteServer(&dcomCnction_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    MnMnuPrincipal = new QMenuBar(this);
    MnMnuPrincipal->setObjectName(QStringLiteral("MnMnuPrincipal"));
    layout->setMenuBar(MnMnuPrincipal);

    PnlEmpresa = panel(this, "PnlEmpresa");
    PnlEmpresa->setFixedHeight(34);
    auto* empresaLayout = new QHBoxLayout(PnlEmpresa);
    empresaLayout->setContentsMargins(16, 4, 16, 4);
    auto* lblEmpresa = new QLabel(QStringLiteral("E&mpresa"), PnlEmpresa);
    lblEmpresa->setObjectName(QStringLiteral("LblEmpresa"));
    cmbEmpresa = new TVnCmbCodigo(PnlEmpresa);
    cmbEmpresa->setObjectName(QStringLiteral("cmbEmpresa"));
    cmbEmpresa->setMinimumWidth(320);
    // With the buddy set, the mnemonic in "E&mpresa" moves the focus to the company box.
    lblEmpresa->setBuddy(cmbEmpresa);
    empresaLayout->addWidget(lblEmpresa);
    empresaLayout->addWidget(cmbEmpresa);
    empresaLayout->addStretch();
    layout->addWidget(PnlEmpresa);

    ScrollBox = new QScrollArea(this);
    ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    // The content widget grows with the window but not below its minimum of 665 by 380; in a
    // smaller window the scroll bars appear.
    ScrollBox->setWidgetResizable(true);
    ScrollBox->setFrameShape(QFrame::NoFrame);
    // A click on a control that takes no focus (the query button, the date pickers) would hand
    // the focus to the nearest parent that does: the edit that has it must keep it.
    ScrollBox->setFocusPolicy(Qt::NoFocus);
    // Created without a parent because setWidget makes the scroll area its owner.
    ScrollBoxContenido = new QWidget;
    ScrollBoxContenido->setObjectName(QStringLiteral("ScrollBoxContenido"));
    ScrollBoxContenido->setMinimumSize(665, 380);
    ScrollBox->setWidget(ScrollBoxContenido);
    // The stretch of 1 gives spare height to the work area; the strips above and below stay at 34
    // and 24 pixels.
    layout->addWidget(ScrollBox, 1);

    PnlOkCancel = panel(ScrollBoxContenido, "PnlOkCancel");
    // Children of the content widget are placed by coordinates, not by a layout. This panel ends
    // at y 343, just above Panel3 at 350.
    PnlOkCancel->setGeometry(80, 294, 455, 49);
    BitBtnAcepta = boton(PnlOkCancel, "BitBtnAcepta", QStringLiteral("&Aceptar"));
    BitBtnAcepta->setGeometry(28, 8, 83, 32);
    BitBtnCancela = boton(PnlOkCancel, "BitBtnCancela", QStringLiteral("&Cancelar"));
    BitBtnCancela->setGeometry(182, 8, 83, 32);
    BitBtnAyuda = boton(PnlOkCancel, "BitBtnAyuda", QStringLiteral("Ay&uda"));
    BitBtnAyuda->setGeometry(267, 8, 83, 32);
    VNDBQbe1 = new TVNDBQbe(PnlOkCancel);
    VNDBQbe1->setObjectName(QStringLiteral("VNDBQbe1"));
    VNDBQbe1->setGeometry(239, 8, 83, 32);

    Panel3 = panel(ScrollBoxContenido, "Panel3");
    // Ends at x 649 and y 374, inside the content's minimum size, so it can always be scrolled
    // into view.
    Panel3->setGeometry(16, 350, 633, 24);
    LblPanel3 = new QLabel(Panel3);
    LblPanel3->setObjectName(QStringLiteral("LblPanel3"));
    LblPanel3->setGeometry(4, 2, 625, 20);
    LblPanel3->setAlignment(Qt::AlignCenter);

    PnlStatus = panel(this, "PnlStatus");
    PnlStatus->setFixedHeight(24);
    auto* statusLayout = new QHBoxLayout(PnlStatus);
    statusLayout->setContentsMargins(16, 2, 16, 2);
    auto* lblEmpleados = new QLabel(QStringLiteral("Empleados:"), PnlStatus);
    lblEmpleados->setObjectName(QStringLiteral("LblEmpleados"));
    LblTotalEmpleados = new QLabel(QStringLiteral("0"), PnlStatus);
    LblTotalEmpleados->setObjectName(QStringLiteral("LblTotalEmpleados"));
    ProgressBar1 = new QProgressBar(PnlStatus);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setMaximumWidth(200);
    // Hidden at first; code that runs a process has to show it.
    ProgressBar1->setVisible(false);
    statusLayout->addWidget(lblEmpleados);
    statusLayout->addWidget(LblTotalEmpleados);
    statusLayout->addStretch();
    statusLayout->addWidget(ProgressBar1);
    layout->addWidget(PnlStatus);

    // Every choice of the user, the same company again included (it resets the form); a
    // selection made by code runs no handler.
    connect(cmbEmpresa, &QComboBox::activated, this,
            [this](int) { Application().guard([this] { cmbEmpresaChange(); }); });
    connect(BitBtnCancela, &QPushButton::clicked, this, [this] { close(); });
}

TFrmFormaProcesos::~TFrmFormaProcesos() {
    // The general query goes before the connection it points at.
    qryGeneral_.Close();
}

// The order is fixed: the company query needs the open connection, and the configured company can
// only be found once the list is filled. If that code is not in the list, nothing is selected and
// the change handler does not run.
void TFrmFormaProcesos::FormCreate() {
    conectar();
    llenarEmpresas();
    const int index = cmbEmpresa->indexOfCodigo(gStParEmp);
    if (index >= 0) {
        // The change handler runs here, at creation, and its errors reach the caller.
        QSignalBlocker bloqueo(cmbEmpresa);
        cmbEmpresa->setItemIndex(index);
        // Signals are restored before the handler runs, so whatever it does to the box is seen by
        // listeners.
        bloqueo.unblock();
        cmbEmpresaChange();
    }
}

// Copies the session globals into the connection and opens it. The server identifier and name each
// fall back to a built-in value when their global is empty, independently of each other.
void TFrmFormaProcesos::conectar() {
    dcomCnction_.ServerGUID = gStServerGUID.isEmpty()
                                  ? QStringLiteral("{39AEDB10-36B6-4887-BD10-0D9202F0EFE1}")
                                  : gStServerGUID;
    dcomCnction_.ServerName =
        gStServerName.isEmpty() ? QStringLiteral("VNmDulmo.VNmDulmoDmr") : gStServerName;
    ConnectionParams params;
    params.protocol = gStProtocolo;
    params.alias = gStAliasCnx;
    params.server = gStParSrv;
    params.user = gStParUsu;
    params.password = gStParPas;
    // The parameters have to be in place before the open that uses them.
    dcomCnction_.setParams(params);
    dcomCnction_.open();
    // Reached only if opening did not raise, so a failed login leaves the previous user code in
    // place.
    gStCodiUsua = gStParUsu;
}

void TFrmFormaProcesos::llenarEmpresas() {
    // Lasts until the function returns, so neither the refill nor the final reset to no selection
    // is announced.
    QSignalBlocker bloqueo(cmbEmpresa);
    cmbEmpresa->clearEntries();
    // The query object is reused, so any earlier result is closed before its text changes.
    qryGeneral_.Close();
    qryGeneral_.SetCommandText(QString());
    qryGeneral_.SetCommandText(
        QStringLiteral("select cod_empr, nom_empr from gn_empre order by cod_empr"));
    qryGeneral_.Open();
    for (qryGeneral_.First(); !qryGeneral_.Eof(); qryGeneral_.Next()) {
        const QString codigo =
            qryGeneral_.FieldByName(QStringLiteral("cod_empr")).AsString().trimmed();
        const QString nombre =
            qryGeneral_.FieldByName(QStringLiteral("nom_empr")).AsString().trimmed();
        // The code is stored apart from the text shown: code "3" named "Norte" appears as "3 -
        // Norte", and cmbEmpresaChange reads back just the "3".
        cmbEmpresa->addEntry(codigo, codigo + QStringLiteral(" - ") + nombre);
    }
    qryGeneral_.Close();
    cmbEmpresa->setItemIndex(-1);
}

// A tag of 0 stands for no company. A code that is not a whole number makes StrToInt raise before
// the tag or the driver changes; the error goes to the guard when the user chose, and to the
// caller of FormCreate at creation.
void TFrmFormaProcesos::cmbEmpresaChange() {
    const int index = cmbEmpresa->ItemIndex();
    if (index < 0) {
        Application().setTag(0);
        return;
    }
    Application().setTag(StrToInt(cmbEmpresa->Codigos().at(index)));
    gStDriver = nombreDriver(dcomCnction_.driverName());
}

void TFrmFormaProcesos::CambiarTamano(int ancho, int alto) {
    resize(ancho, alto);
}

// Changes the height alone by passing the current width back.
void TFrmFormaProcesos::CambiarAltura(int alto) {
    resize(width(), alto);
}

// Takes posted messages out of Qt's event stream and hands their three values to mensaje. The type
// test is what makes the cast valid, and other events go on to QWidget.
bool TFrmFormaProcesos::event(QEvent* event) {
    if (event->type() == PostedMessageEvent::eventType()) {
        auto* posted = static_cast<PostedMessageEvent*>(event);
        // An exception must not leave an event handler and enter Qt's loop, so the guard wraps the
        // call. The message counts as handled even if it failed.
        Application().guard(
            [&] { mensaje(posted->message(), posted->wParam(), posted->lParam()); });
        return true;
    }
    return QWidget::event(event);
}

// Messages that arrive here are accepted and have no effect.
void TFrmFormaProcesos::mensaje(int, qintptr, QObject*) {}

} // namespace nm
