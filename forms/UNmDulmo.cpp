#include "forms/UNmDulmo.h"

#include "data/DNmDulmo.h"
#include "data/VariablesCorrida.h"
#include "forms/Etiqueta.h"
#include "forms/Uprogres.h"
#include "liquidacion/ReportesNmDulmo.h"
#include "platform/core/Format.h"
#include "platform/db/TClientDataSet.h"
#include "platform/ui/Application.h"
#include "platform/ui/PostedMessage.h"
#include "suite/TVNDBQbe.h"
#include "suite/TVelnarDBgrid.h"
#include "suite/TVnCmbCodigo.h"
#include "suite/TVnFecha.h"
#include "suite/Ugnproce.h"
#include "util/AbrirQuery.h"
#include "util/UtilVelnar.h"

#include <QAction>
#include <QCheckBox>
#include <QFocusEvent>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>

namespace nm {

TFrmNmDulmo* FrmNmDulmo = nullptr;

namespace {

const QString kSubtitulo = QStringLiteral("LIQUIDACION FINAL DE CONTRATO");

QLineEdit* edicion(QWidget* parent, const char* name, int left, int top, int width) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(left, top, width, 21);
    return edit;
}

QCheckBox* casilla(QWidget* parent, const char* name, const QString& caption, int left, int top,
                   int width, bool checked) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(left, top, width, 17);
    box->setChecked(checked);
    return box;
}

TVnFecha* selectorFecha(QWidget* parent, const char* name, const QString& hint, int left, int top) {
    auto* picker = new TVnFecha(parent);
    picker->setObjectName(QString::fromLatin1(name));
    picker->setGeometry(left, top, 24, 24);
    picker->setToolTip(hint);
    // A speed button: pressing it does not take the focus from the date edit.
    picker->setFocusPolicy(Qt::NoFocus);
    return picker;
}

// The width a line edit needs to show `texto` whole, frame and Qt's inner margins included.
int anchoParaTexto(const QLineEdit* edit, const QString& texto) {
    QStyleOptionFrame opcion;
    opcion.initFrom(edit);
    opcion.lineWidth = edit->hasFrame()
                           ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opcion, edit)
                           : 0;
    const QMargins margenes = edit->textMargins();
    // Qt keeps 2 pixels each side of the text, and the cursor takes one after it.
    const QSize contenido(edit->fontMetrics().horizontalAdvance(texto) + 2 * 2 + 1 +
                              margenes.left() + margenes.right(),
                          edit->height());
    return edit->style()->sizeFromContents(QStyle::CT_LineEdit, &opcion, contenido, edit).width();
}

// The controls keep their places, laid out for the suite's narrower dialog font; where this
// platform's font makes a text longer, its control grows to the right until the text fits.
void ajustarAlTexto(TFrmNmDulmo& f) {
    for (QCheckBox* box : {f.ChBxMosVaba, f.ChBxMosCuba, f.ChBxRepSimu})
        box->resize(std::max(box->width(), box->sizeHint().width()), box->height());
    // The longest subtitle the re-settlement number makes, within the panel.
    const int finPanel = 633 - f.Panel1->frameWidth() - 2;
    const int subtitulo =
        anchoParaTexto(f.EdtSubt, QStringLiteral("RELIQUIDACION FINAL DE CONTRATO 99"));
    f.EdtSubt->resize(std::clamp(subtitulo, f.EdtSubt->width(), finPanel - f.EdtSubt->x()),
                      f.EdtSubt->height());
    // The re-settlement caption must not run into its edit: the edit and the note after it move
    // right as much as needed.
    const int separacion = 4;
    const int sobra = f.Label3->geometry().right() + 1 + separacion - f.EdtNroReli->x();
    if (sobra > 0) {
        f.EdtNroReli->move(f.EdtNroReli->x() + sobra, f.EdtNroReli->y());
        f.Label4->move(f.Label4->x() + sobra, f.Label4->y());
    }
}

} // namespace

TFrmNmDulmo::TFrmNmDulmo(TDtmNmDulmo& datos, QWidget* parent)
    : TFrmFormaProcesos(parent), datos_(datos) {
    setObjectName(QStringLiteral("FrmNmDulmo"));
    if (FrmNmDulmo == nullptr)
        FrmNmDulmo = this;
    datos_.setForma(*this);
    crearControles();
    crearMenu();
    try {
        FormCreate();
    } catch (...) {
        if (FrmNmDulmo == this)
            FrmNmDulmo = nullptr;
        DBGrdEmpleados->setDataSource(nullptr);
        throw;
    }
}

TFrmNmDulmo::~TFrmNmDulmo() {
    if (FrmNmDulmo == this)
        FrmNmDulmo = nullptr;
    // The grid follows the data module's source; let it go before the controls die.
    DBGrdEmpleados->setDataSource(nullptr);
}

void TFrmNmDulmo::crearControles() {
    setWindowTitle(QStringLiteral("GESTION ADMON. DE REC. HUMANOS - Nómina - Reporte Definitivo"));
    setProperty("HelpContext", 5604005);
    // The form's positions are laid out for the suite's small dialog font.
    QFont fuente(QStringLiteral("Arial"));
    fuente.setPixelSize(11);
    setFont(fuente);
    resize(665, 497);
    NotasVelnar.titulo = QStringLiteral("Reporte Definitivo");
    NotasVelnar.nombre = QStringLiteral("FrmNmDulmo");

    Panel1 = new QFrame(ScrollBoxContenido);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(16, 8, 633, 83);
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Sunken);
    Panel1->setLineWidth(2);

    LblFecCesan = etiqueta(Panel1, "LblFecCesan", QStringLiteral("F&echa Pago Inicial"), 11, 9);
    EdtFecCesan = edicion(Panel1, "EdtFecCesan", 10, 25, 80);
    LblFecCesan->setBuddy(EdtFecCesan);
    VnFecCesan = selectorFecha(Panel1, "VnFecCesan", QStringLiteral("Fecha Inicial"), 92, 24);
    Label2 = etiqueta(Panel1, "Label2", QStringLiteral("Fecha &Pago Final"), 123, 9);
    EdtFecFinal = edicion(Panel1, "EdtFecFinal", 122, 25, 80);
    Label2->setBuddy(EdtFecFinal);
    VnFecFinal = selectorFecha(Panel1, "VnFecFinal", QStringLiteral("Fecha Final"), 204, 24);
    // Each calendar opens on the date typed beside it.
    VnFecCesan->setEdicion(EdtFecCesan);
    VnFecFinal->setEdicion(EdtFecFinal);
    ChBxMosVaba =
        casilla(Panel1, "ChBxMosVaba", QStringLiteral("Mostrar Valor Base"), 253, 4, 117, true);
    ChBxMosCuba = casilla(Panel1, "ChBxMosCuba", QStringLiteral("Mostrar Cuenta Bancaria"), 253, 21,
                          139, true);
    ChBxRepSimu = casilla(Panel1, "ChBxRepSimu", QStringLiteral("Reporte de Simulación"), 253, 38,
                          133, false);
    Label1 = etiqueta(Panel1, "Label1", QStringLiteral("Subtitulo"), 405, 9);
    EdtSubt = edicion(Panel1, "EdtSubt", 404, 25, 181);
    EdtSubt->setText(kSubtitulo);
    EdtSubt->setCursorPosition(0);
    Label3 = etiqueta(Panel1, "Label3", QStringLiteral("Nro. Reliquidación:"), 6, 59);
    EdtNroReli = edicion(Panel1, "EdtNroReli", 100, 55, 31);
    Label4 = etiqueta(
        Panel1, "Label4",
        QStringLiteral(
            "(Si desea imprimir una liquidacíón Definitiva Normal deje este campo en blanco)"),
        136, 59);
    ajustarAlTexto(*this);

    DBGrdEmpleados = new TVelnarDBgrid(ScrollBoxContenido);
    DBGrdEmpleados->setObjectName(QStringLiteral("DBGrdEmpleados"));
    DBGrdEmpleados->setGeometry(16, 95, 633, 192);
    QPalette paleta = DBGrdEmpleados->palette();
    paleta.setColor(QPalette::Base, paleta.color(QPalette::ToolTipBase));
    DBGrdEmpleados->setPalette(paleta);
    QFont titulos(QStringLiteral("Arial"));
    titulos.setPixelSize(11);
    DBGrdEmpleados->horizontalHeader()->setFont(titulos);
    QPalette paletaTitulos = DBGrdEmpleados->horizontalHeader()->palette();
    paletaTitulos.setColor(QPalette::ButtonText, Qt::black);
    DBGrdEmpleados->horizontalHeader()->setPalette(paletaTitulos);
    DBGrdEmpleados->setColorFilaA(QColor(0xFF, 0xFF, 0xE1));
    DBGrdEmpleados->setColorFilaB(QColor(0xF2, 0xF2, 0xD8));
    DBGrdEmpleados->setColorFoco(QColor(0xB9, 0xD1, 0xEA));
    DBGrdEmpleados->setColumns(
        {QStringLiteral("cod_empl"), QStringLiteral("nom_empl"), QStringLiteral("ape_empl"),
         QStringLiteral("nro_cont"), QStringLiteral("tip_cont"), QStringLiteral("cod_cenp"),
         QStringLiteral("cod_ccos"), QStringLiteral("for_pago"), QStringLiteral("cod_tnom"),
         QStringLiteral("cod_gpro"), QStringLiteral("rmt_nive"), QStringLiteral("cod_arbo"),
         QStringLiteral("ide_arbo"), QStringLiteral("cod_niv1"), QStringLiteral("cod_niv2"),
         QStringLiteral("cod_niv3"), QStringLiteral("cod_niv4"), QStringLiteral("cod_niv5"),
         QStringLiteral("cod_niv6"), QStringLiteral("cod_niv7"), QStringLiteral("fec_anti"),
         QStringLiteral("cod_esca")});
    DBGrdEmpleados->setDataSource(datos_.DtsEmpleado);

    BitBtnAcepta->setText(QStringLiteral("&Preliminar"));
    BitBtnAcepta->setToolTip(QStringLiteral("Presentación Preliminar"));
    BitBtnAcepta->setGeometry(28, 8, 83, 32);
    BitBtnImprimir = new QPushButton(QStringLiteral("Imprimir"), PnlOkCancel);
    BitBtnImprimir->setObjectName(QStringLiteral("BitBtnImprimir"));
    BitBtnImprimir->setToolTip(QStringLiteral("Imprimir"));
    BitBtnImprimir->setGeometry(132, 8, 83, 32);
    BitBtnCancela->move(182, 8);
    BitBtnAyuda->move(267, 8);
    // Both would lie under Print and the query button: this form does not show them.
    BitBtnCancela->setVisible(false);
    BitBtnAyuda->setVisible(false);
    VNDBQbe1->setGeometry(239, 8, 83, 32);
    VNDBQbe1->Tag = 1;
    BtnErrores = new QPushButton(QStringLiteral("&Errores"), PnlOkCancel);
    BtnErrores->setObjectName(QStringLiteral("BtnErrores"));
    BtnErrores->setGeometry(353, 8, 83, 32);
    BtnErrores->setEnabled(false);
    LblPanel3->clear();

    setTabOrder(cmbEmpresa, EdtFecCesan);
    setTabOrder(EdtFecCesan, ChBxMosVaba);
    setTabOrder(ChBxMosVaba, ChBxMosCuba);
    setTabOrder(ChBxMosCuba, EdtSubt);
    setTabOrder(EdtSubt, EdtFecFinal);
    setTabOrder(EdtFecFinal, EdtNroReli);
    setTabOrder(EdtNroReli, ChBxRepSimu);
    setTabOrder(ChBxRepSimu, DBGrdEmpleados);
    setTabOrder(DBGrdEmpleados, BitBtnAcepta);
    setTabOrder(BitBtnAcepta, BitBtnImprimir);
    setTabOrder(BitBtnImprimir, BitBtnCancela);
    setTabOrder(BitBtnCancela, BitBtnAyuda);
    setTabOrder(BitBtnAyuda, BtnErrores);
    setTabOrder(BtnErrores, VNDBQbe1);

    // Exits are focus changes inside the form; a focus lost to another window is no exit.
    for (QLineEdit* edit : {EdtFecCesan, EdtFecFinal, EdtNroReli})
        edit->installEventFilter(this);
    ScrollBoxContenido->installEventFilter(this);

    auto enlazar = [this](auto* emisor, auto senal, void (TFrmNmDulmo::*handler)()) {
        connect(emisor, senal, this,
                [this, handler] { Application().guard([this, handler] { (this->*handler)(); }); });
    };
    enlazar(ChBxRepSimu, &QCheckBox::clicked, &TFrmNmDulmo::ChBxRepSimuClick);
    enlazar(BitBtnAcepta, &QPushButton::clicked, &TFrmNmDulmo::BitBtnProceso);
    enlazar(BitBtnImprimir, &QPushButton::clicked, &TFrmNmDulmo::BitBtnProceso);
    enlazar(BtnErrores, &QPushButton::clicked, &TFrmNmDulmo::BtnErroresClick);
    connect(EdtSubt, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString upper = text.toUpper();
        if (upper != text) {
            const int cursor = EdtSubt->cursorPosition();
            EdtSubt->setText(upper);
            EdtSubt->setCursorPosition(cursor);
        }
    });
    VNDBQbe1->OnClick = [this] { VNDBQbe1Click(); };
    VnFecCesan->OnClick = [this] { VnFecCesanClick(); };
    VnFecFinal->OnClick = [this] { VnFecFinalClick(); };
}

void TFrmNmDulmo::crearMenu() {
    Archivo1 = new QMenu(QStringLiteral("&Archivo"), MnMnuPrincipal);
    Archivo1->setObjectName(QStringLiteral("Archivo1"));
    PresentacionPreliminar1 = Archivo1->addAction(QStringLiteral("&Presentación Preliminar"));
    PresentacionPreliminar1->setObjectName(QStringLiteral("PresentacionPreliminar1"));
    Imprimir1 = Archivo1->addAction(QStringLiteral("&Imprimir"));
    Imprimir1->setObjectName(QStringLiteral("Imprimir1"));
    PrepararPagina1 = Archivo1->addAction(QStringLiteral("&Preparar Página"));
    PrepararPagina1->setObjectName(QStringLiteral("PrepararPagina1"));
    Archivo1->addSeparator();
    Salir1 = Archivo1->addAction(QStringLiteral("&Salir"));
    Salir1->setObjectName(QStringLiteral("Salir1"));
    const QList<QAction*> existentes = MnMnuPrincipal->actions();
    if (existentes.isEmpty())
        MnMnuPrincipal->addMenu(Archivo1);
    else
        MnMnuPrincipal->insertMenu(existentes.first(), Archivo1);
    // The check before a run has a menu of its own, after File, whose items stay as they were.
    Herramientas1 = new QMenu(QStringLiteral("&Herramientas"), MnMnuPrincipal);
    Herramientas1->setObjectName(QStringLiteral("Herramientas1"));
    VerificarDatos1 = Herramientas1->addAction(QStringLiteral("&Verificar datos"));
    VerificarDatos1->setObjectName(QStringLiteral("VerificarDatos1"));
    ValorEnLetras1 = Herramientas1->addAction(QStringLiteral("Neto en &letras"));
    ValorEnLetras1->setObjectName(QStringLiteral("ValorEnLetras1"));
    ValorEnLetras1->setCheckable(true);
    connect(ValorEnLetras1, &QAction::toggled, this,
            [this](bool enLetras) { Reportes().setNetoEnLetras(enLetras); });
    MnMnuPrincipal->insertMenu(existentes.isEmpty() ? nullptr : existentes.first(), Herramientas1);

    auto enlazar = [this](QAction* action, void (TFrmNmDulmo::*handler)()) {
        connect(action, &QAction::triggered, this,
                [this, handler] { Application().guard([this, handler] { (this->*handler)(); }); });
    };
    enlazar(PresentacionPreliminar1, &TFrmNmDulmo::BitBtnProceso);
    enlazar(Imprimir1, &TFrmNmDulmo::BitBtnProceso);
    enlazar(PrepararPagina1, &TFrmNmDulmo::PrepararPagina1Click);
    enlazar(VerificarDatos1, &TFrmNmDulmo::VerificarDatos1Click);
    enlazar(Salir1, &TFrmNmDulmo::Salir1Click);
}

void TFrmNmDulmo::FormCreate() {
    gStNombProg = QStringLiteral("VNmDulmo");
    gByParametro = 3;
    datos_.Corrida.gStSqlEmpleado = datos_.QryEmpleado->SQL().text();
    VNDBQbe1->SetDataset(datos_.QryEmpleado);
    VNDBQbe1->Inicializar(gBoUsuaAudi);
    try {
        datos_.Corrida.gBoParamSql = Application().ParamStr(4).contains(QStringLiteral("SQL"));
    } catch (...) {
        datos_.Corrida.gBoParamSql = false;
    }
    TFrmFormaProcesos::FormCreate();
    datos_.Corrida.gChTipCesa = QLatin1Char('D');
    if (gStParPerCon == QLatin1String("S") && !VNDBQbe1->isEnabled())
        VNDBQbe1->setEnabled(true);
}

void TFrmNmDulmo::cmbEmpresaChange() {
    TFrmFormaProcesos::cmbEmpresaChange();
    const int index = cmbEmpresa->ItemIndex();
    if (index < 0)
        return;
    datos_.Corrida.gStDriverBD = gStDriver;
    VNDBQbe1->Empresa = cmbEmpresa->Codigos().at(index);
    TClientDataSet& empleados = *datos_.QryEmpleado;
    empleados.Close();
    empleados.SQL().setText(datos_.Corrida.gStSqlEmpleado);
    datos_.pAbrirQuery();
    const Variant empresa(static_cast<int32_t>(Application().Tag()));
    AbrirQuery(*datos_.QryGnEmpre, {empresa});
    AbrirQuery(*datos_.QryNmParco, {empresa});
    EdtFecCesan->setText(DateToStr(Today()));
    EdtFecFinal->setText(DateToStr(Today()));
    BitBtnAcepta->setEnabled(false);
    BtnErrores->setEnabled(false);
    // The host's condition may already have listed employees: they can be previewed at once.
    if (empleados.Active() && empleados.RecordCount() > 0)
        BitBtnAcepta->setEnabled(true);
}

void TFrmNmDulmo::VNDBQbe1Click() {
    datos_.QryEmpleado->SQL().setText(datos_.Corrida.gStSqlEmpleado);
    BitBtnAcepta->setEnabled(false);
    BtnErrores->setEnabled(false);
}

void TFrmNmDulmo::VnFecCesanClick() {
    EdtFecCesan->setText(VnFecCesan->Fecha);
    EdtFecFinal->setText(VnFecCesan->Fecha);
}

void TFrmNmDulmo::VnFecFinalClick() {
    EdtFecFinal->setText(VnFecFinal->Fecha);
    EdtFecFinal->setFocus();
}

void TFrmNmDulmo::EdtFecExit() {
    if (!EsFecha(Variant(EdtFecCesan->text()))) {
        PostMessage(this, kMensajeFechaInvalida, 0, EdtFecCesan);
        return;
    }
    EdtFecFinal->setText(EdtFecCesan->text());
    VnFecCesan->Fecha = EdtFecCesan->text();
    VnFecFinal->Click();
}

void TFrmNmDulmo::EdtFecFinalExit() {
    if (!EsFecha(Variant(EdtFecFinal->text()))) {
        PostMessage(this, kMensajeFechaInvalida, 0, EdtFecFinal);
        return;
    }
    VnFecFinal->Fecha = EdtFecFinal->text();
}

void TFrmNmDulmo::mensaje(int message, qintptr wParam, QObject* lParam) {
    if (message != kMensajeFechaInvalida) {
        TFrmFormaProcesos::mensaje(message, wParam, lParam);
        return;
    }
    auto* edit = qobject_cast<QLineEdit*>(lParam);
    if (edit == nullptr)
        return;
    const QString sujeto = edit == EdtFecCesan
                               ? QStringLiteral("La Fecha de Liquidación de Cesantías")
                               : QStringLiteral("La Fecha de Pago Final");
    ShowMessage(sujeto + QStringLiteral(" no tiene un formato válido de fecha"));
    // Taking the focus back makes the other date edit lose it: that is no exit of its own, or
    // two rejected dates would hand the focus to each other for ever.
    enfocandoRechazada_ = true;
    edit->setFocus();
    edit->selectAll();
    enfocandoRechazada_ = false;
}

void TFrmNmDulmo::EdtNroReliExit() {
    const QString texto = EdtNroReli->text().trimmed();
    if (texto.isEmpty()) {
        EdtSubt->setText(kSubtitulo);
        return;
    }
    const int32_t numero = StrToInt(EdtNroReli->text());
    if (numero > 0)
        EdtSubt->setText(QStringLiteral("RELIQUIDACION FINAL DE CONTRATO ") +
                         QString::number(numero).rightJustified(2, QLatin1Char('0')));
}

void TFrmNmDulmo::ChBxRepSimuClick() {
    datos_.Corrida.gBoRepSimu = ChBxRepSimu->isChecked();
}

void TFrmNmDulmo::Salir1Click() {
    close();
}

void TFrmNmDulmo::PrepararPagina1Click() {}

QString TFrmNmDulmo::CodiUsua() const {
    return gStCodiUsua;
}

int TFrmNmDulmo::empresaItemIndex() const {
    return cmbEmpresa->ItemIndex();
}

QString TFrmNmDulmo::empresaCodigo() const {
    return cmbEmpresa->codigoSeleccionado();
}

int TFrmNmDulmo::qbeTag() const {
    return VNDBQbe1->Tag;
}

void TFrmNmDulmo::setTotalEmpleados(const QString& text) {
    LblTotalEmpleados->setText(text);
}

void TFrmNmDulmo::setAceptaEnabled(bool enabled) {
    BitBtnAcepta->setEnabled(enabled);
}

bool TFrmNmDulmo::erroresEnabled() const {
    return BtnErrores->isEnabled();
}

void TFrmNmDulmo::setErroresEnabled(bool enabled) {
    BtnErrores->setEnabled(enabled);
}

bool TFrmNmDulmo::mostrarCuentaBancaria() const {
    return ChBxMosCuba->isChecked();
}

std::unique_ptr<Progreso> TFrmNmDulmo::crearProgreso() {
    if (alCrearProgreso)
        return alCrearProgreso();
    return std::make_unique<TFrmProgress>();
}

bool TFrmNmDulmo::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ScrollBoxContenido && event->type() == QEvent::Resize) {
        // Panel1 and the grid are anchored left, top and right.
        const int ancho = qMax(633, ScrollBoxContenido->width() - 32);
        Panel1->resize(ancho, Panel1->height());
        DBGrdEmpleados->resize(ancho, DBGrdEmpleados->height());
        return false;
    }
    if (event->type() == QEvent::FocusOut && !enfocandoRechazada_) {
        const Qt::FocusReason razon = static_cast<QFocusEvent*>(event)->reason();
        if (razon != Qt::ActiveWindowFocusReason && razon != Qt::PopupFocusReason &&
            razon != Qt::MenuBarFocusReason) {
            if (watched == EdtFecCesan)
                Application().guard([this] { EdtFecExit(); });
            else if (watched == EdtFecFinal)
                Application().guard([this] { EdtFecFinalExit(); });
            else if (watched == EdtNroReli)
                Application().guard([this] { EdtNroReliExit(); });
        }
    }
    return TFrmFormaProcesos::eventFilter(watched, event);
}

} // namespace nm
