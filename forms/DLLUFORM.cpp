#include "forms/DLLUFORM.h"

#include "forms/Etiqueta.h"
#include "platform/core/Exception.h"
#include "platform/core/TDateTime.h"
#include "platform/db/TDataSource.h"
#include "platform/ui/Application.h"
#include "suite/TVNDBQbe.h"
#include "suite/TVNavegador.h"
#include "suite/TVelnarDBgrid.h"
#include "suite/TVnCmbCodigo.h"

#include <QDate>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QToolButton>
#include <cstdint>
#include <limits>

namespace nm {

QString gStPermInserta;
QString gStPermEdita;
TStringList gSlTitulos;
TCmpOrigen* gCmpOrigen = nullptr;
QString gStBusqueda;
bool gBoDobleClic = false;

TCaptura* Captura = nullptr;

void limpiarUnidadCaptura() {
    gStPermInserta.clear();
    gStPermEdita.clear();
    gStBusqueda.clear();
}

namespace {

QPushButton* boton(QWidget* parent, const char* name, const QString& caption, int left) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(left, 14, 97, 32);
    return button;
}

QPixmap logoVelnar() {
    QPixmap logo(48, 48);
    logo.fill(Qt::transparent);
    QPainter p(&logo);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x1F, 0x4E, 0x8C));
    p.setPen(Qt::NoPen);
    p.drawEllipse(2, 2, 44, 44);
    QFont fuente(QStringLiteral("Arial"));
    fuente.setPixelSize(30);
    fuente.setBold(true);
    p.setFont(fuente);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 48, 48), Qt::AlignCenter, QStringLiteral("V"));
    return logo;
}

int64_t entero(const Variant& v, int64_t minimo, int64_t maximo) {
    const int64_t valor = v.toInt64();
    if (valor < minimo || valor > maximo)
        throw EVariantError(QStringLiteral("Desbordamiento en la conversión de la variante"));
    return valor;
}

// The text as a value of the kind `tipo`; raises the platform's conversion errors.
Variant comoTipo(const QString& texto, VarType tipo) {
    using L16 = std::numeric_limits<int16_t>;
    using L8 = std::numeric_limits<int8_t>;
    using L32 = std::numeric_limits<int32_t>;
    const Variant v(texto);
    switch (tipo) {
    case VarType::SmallInt:
        return Variant::fromSmallInt(static_cast<int16_t>(entero(v, L16::min(), L16::max())));
    case VarType::ShortInt:
        return Variant::fromShortInt(static_cast<int8_t>(entero(v, L8::min(), L8::max())));
    case VarType::Byte:
        return Variant::fromByte(static_cast<uint8_t>(entero(v, 0, 255)));
    case VarType::Word:
        return Variant::fromWord(static_cast<uint16_t>(entero(v, 0, 65535)));
    case VarType::Integer:
        return Variant(static_cast<int32_t>(entero(v, L32::min(), L32::max())));
    case VarType::LongWord:
        return Variant::fromLongWord(
            static_cast<uint32_t>(entero(v, 0, std::numeric_limits<uint32_t>::max())));
    case VarType::Int64:
    case VarType::UInt64:
        return Variant::fromInt64(v.toInt64());
    case VarType::Single:
    case VarType::Double:
        return Variant(v.toDouble());
    case VarType::Currency:
        return Variant::fromCurrency(v.toDouble());
    case VarType::Date:
        return Variant::fromDate(v.toDate());
    case VarType::Boolean:
        return Variant(v.toBool());
    default:
        return v;
    }
}

// The variant kind a field's values come in, for a current value that is null.
VarType tipoDeCampo(FieldType tipo) {
    switch (tipo) {
    case ftSmallint:
        return VarType::SmallInt;
    case ftInteger:
        return VarType::Integer;
    case ftWord:
        return VarType::Word;
    case ftLongWord:
        return VarType::LongWord;
    case ftShortInt:
        return VarType::ShortInt;
    case ftByte:
        return VarType::Byte;
    case ftLargeint:
        return VarType::Int64;
    case ftFloat:
    case ftSingle:
    case ftBCD:
        return VarType::Double;
    case ftCurrency:
        return VarType::Currency;
    case ftDate:
    case ftDateTime:
    case ftTime:
        return VarType::Date;
    case ftBoolean:
        return VarType::Boolean;
    default:
        return VarType::String;
    }
}

bool editando(const TClientDataSet& ds) {
    return ds.State() == dsEdit || ds.State() == dsInsert;
}

} // namespace

TCaptura::TCaptura(RemoteServer* servidor, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Captura"));
    if (Captura == nullptr)
        Captura = this;
    CdsTmp.SetProviderName(QStringLiteral("DtsPTemporal"));
    CdsTmp.SetRemoteServer(servidor);
    CdsTmp.AfterOpen = [this](TClientDataSet&) { CdsTmpAfterOpen(); };
    Datos1 = std::make_unique<TDataSource>(&CdsTmp);
    Datos1->OnDataChange = [this](TDataSource&, TField*) { Datos1DataChange(); };
    // A closed result set has no record to accept either.
    Datos1->OnStateChange = [this](TDataSource&) { Datos1DataChange(); };
    crearControles();
    Datos1DataChange();
}

TCaptura::~TCaptura() {
    if (Captura == this)
        Captura = nullptr;
    // The views follow the data source; let them go before it does.
    DBGrid1->setDataSource(nullptr);
    VNavegador1->setDataSource(nullptr);
    Datos1->SetDataSet(nullptr);
}

void TCaptura::crearControles() {
    setWindowTitle(QStringLiteral("Captura de Datos"));
    QFont fuente(QStringLiteral("Arial"));
    fuente.setPixelSize(11);
    setFont(fuente);
    setFixedSize(721, 409);
    setModal(true);

    DBGrid1 = new TVelnarDBgrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setGeometry(8, 8, 705, 252);
    DBGrid1->setColorFilaA(QColor(Qt::white));
    DBGrid1->setColorFilaB(palette().color(QPalette::ToolTipBase));
    DBGrid1->setColorFoco(palette().color(QPalette::Highlight));
    DBGrid1->setDataSource(Datos1.get());

    VNavegador1 = new TVNavegador(this);
    VNavegador1->setObjectName(QStringLiteral("VNavegador1"));
    VNavegador1->setGeometry(8, 264, 120, 25);
    VNavegador1->setDataSource(Datos1.get());
    VNavegador1->setVisibleButtons(TVNavegador::Botones(
        TVNavegador::nbFirst | TVNavegador::nbPrior | TVNavegador::nbNext | TVNavegador::nbLast));
    VNavegador1->setFlat(true);

    Label1 = etiqueta(this, "Label1", QStringLiteral("Campo"), 8, 294);
    CmbCampos = new TVnCmbCodigo(this);
    CmbCampos->setObjectName(QStringLiteral("CmbCampos"));
    CmbCampos->setGeometry(8, 310, 209, 21);
    CmbCampos->setMaxVisibleItems(15);
    Label1->setBuddy(CmbCampos);
    Label2 = etiqueta(this, "Label2", QStringLiteral("Busqueda Incremental"), 225, 294);
    edtBusqueda = new QLineEdit(this);
    edtBusqueda->setObjectName(QStringLiteral("edtBusqueda"));
    edtBusqueda->setGeometry(225, 310, 209, 21);
    Label2->setBuddy(edtBusqueda);
    Label3 = etiqueta(this, "Label3", QStringLiteral("Busqueda por Valor"), 442, 294);
    edtValor = new QLineEdit(this);
    edtValor->setObjectName(QStringLiteral("edtValor"));
    edtValor->setGeometry(442, 310, 209, 21);
    Label3->setBuddy(edtValor);
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setGeometry(655, 309, 23, 23);
    SpeedButton1->setAutoRaise(true);
    SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    SpeedButton1->setFocusPolicy(Qt::NoFocus);

    PnlBotones = new QFrame(this);
    PnlBotones->setObjectName(QStringLiteral("PnlBotones"));
    PnlBotones->setGeometry(8, 340, 441, 61);
    PnlBotones->setFrameShape(QFrame::Panel);
    PnlBotones->setFrameShadow(QFrame::Raised);
    BitBtnAceptar = boton(PnlBotones, "BitBtnAceptar", QStringLiteral("Aceptar"), 8);
    BitBtnAceptar->setDefault(true);
    BitBtn2 = boton(PnlBotones, "BitBtn2", QStringLiteral("Cancelar"), 115);
    VNDBQbe1 = new TVNDBQbe(PnlBotones);
    VNDBQbe1->setObjectName(QStringLiteral("VNDBQbe1"));
    VNDBQbe1->setGeometry(222, 14, 97, 32);
    VNDBQbe1->setText(QStringLiteral("Query     "));
    VNDBQbe1->setToolTip(QStringLiteral("Query By Example"));
    VNDBQbe1->PermiteFiltro = false;
    VNDBQbe1->Refrescar = true;
    VNDBQbe1->SQLUpperCase = true;
    VNDBQbe1->SetDataset(&CdsTmp);
    BitBtn3 = boton(PnlBotones, "BitBtn3", QStringLiteral("Ayuda"), 329);

    PnlInformacion = new QFrame(this);
    PnlInformacion->setObjectName(QStringLiteral("PnlInformacion"));
    PnlInformacion->setGeometry(457, 340, 256, 61);
    PnlInformacion->setFrameShape(QFrame::Panel);
    PnlInformacion->setFrameShadow(QFrame::Sunken);
    ImgVelnar = new QLabel(PnlInformacion);
    ImgVelnar->setObjectName(QStringLiteral("ImgVelnar"));
    ImgVelnar->setGeometry(6, 6, 48, 48);
    ImgVelnar->setPixmap(logoVelnar());
    ImgVelnar->setToolTip(QStringLiteral("Acerca de Velnar"));
    LblFabricante = etiqueta(PnlInformacion, "LblFabricante", QStringLiteral("Norvane"), 64, 6);
    LblVersion = etiqueta(PnlInformacion, "LblVersion", QString(), 64, 23);
    LblVersion->resize(180, 14);
    LblAutor = etiqueta(PnlInformacion, "LblAutor", QStringLiteral("by Ulvira"), 64, 40);

    setTabOrder(DBGrid1, CmbCampos);
    setTabOrder(CmbCampos, edtBusqueda);
    setTabOrder(edtBusqueda, edtValor);
    setTabOrder(edtValor, BitBtnAceptar);
    setTabOrder(BitBtnAceptar, BitBtn2);
    setTabOrder(BitBtn2, VNDBQbe1);
    setTabOrder(VNDBQbe1, BitBtn3);

    auto enlazar = [this](auto* emisor, auto senal, void (TCaptura::*handler)()) {
        connect(emisor, senal, this,
                [this, handler] { Application().guard([this, handler] { (this->*handler)(); }); });
    };
    // The button closes with OK whatever its handler did, as a modal result button does.
    connect(BitBtnAceptar, &QPushButton::clicked, this, [this] {
        Application().guard([this] { BitBtnAceptarClick(); });
        accept();
    });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    enlazar(SpeedButton1, &QToolButton::clicked, &TCaptura::SpeedButton1Click);
    enlazar(CmbCampos, &QComboBox::activated, &TCaptura::CmbCamposClick);
    enlazar(edtBusqueda, &QLineEdit::textChanged, &TCaptura::edtBusquedaChange);
    enlazar(DBGrid1, &QAbstractItemView::doubleClicked, &TCaptura::DBGrid1DblClick);
    edtBusqueda->installEventFilter(this);
}

void TCaptura::setSentencia(const QString& sentencia) {
    CdsTmp.Close();
    CdsTmp.SQL().setText(sentencia);
}

int TCaptura::Capturar() {
    gBoDobleClic = false;
    return exec();
}

void TCaptura::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous())
        Application().guard([this] { FormShow(); });
}

bool TCaptura::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edtBusqueda && event->type() == QEvent::KeyPress)
        Application().guard([this] { edtBusquedaKeyPress(); });
    return QDialog::eventFilter(watched, event);
}

void TCaptura::FormShow() {
    VNDBQbe1->setFlat(false);
    const QDate hoy = QDate::currentDate();
    LblVersion->setText(QStringLiteral("Versión ") + hoy.toString(QStringLiteral("yy")) +
                        QStringLiteral(".0 ") + hoy.toString(QStringLiteral("yyyy")));
    if (FBoAbrir) {
        VNDBQbe1->Vquery(QString());
    } else {
        // The query by example offers the result set's fields: a closed result set learns them
        // first from an opening without rows, which stays only while the user is asked.
        const bool sondeo = !CdsTmp.Active();
        if (sondeo)
            conocerCampos();
        const int aperturas = FAperturas;
        VNDBQbe1->click();
        if (sondeo && FAperturas == aperturas)
            CdsTmp.Close();
    }
    CmbCampos->clearEntries();
    const bool conTitulos = !gSlTitulos.isEmpty();
    // A result set that did not open has no fields to search in.
    const int campos = CdsTmp.Active() ? CdsTmp.FieldCount() : 0;
    for (int i = 0; i < campos; ++i) {
        const QString& nombre = CdsTmp.Fields()[i].FieldName();
        // A shorter titles list names the remaining fields by their own names.
        CmbCampos->addEntry(nombre, conTitulos && i < gSlTitulos.count() ? gSlTitulos[i] : nombre);
    }
    if (CmbCampos->count() > 0)
        CmbCampos->setItemIndex(0);
    edtBusqueda->clear();
    edtValor->clear();
}

void TCaptura::conocerCampos() {
    TStringList& sql = CdsTmp.SQL();
    const int lineas = sql.count();
    FSondeo = true;
    try {
        // Where the query by example adds its conditions, a condition that no row meets.
        sql.add(VNDBQbe1->Tag != 0 ? QStringLiteral(" AND 1 = 0") : QStringLiteral(" WHERE 1 = 0"));
        CdsTmp.Open();
    } catch (...) {
        FSondeo = false;
        CdsTmp.Close();
        while (sql.count() > lineas)
            sql.deleteLine(sql.count() - 1);
        throw;
    }
    FSondeo = false;
    while (sql.count() > lineas)
        sql.deleteLine(sql.count() - 1);
}

void TCaptura::CdsTmpAfterOpen() {
    if (!FSondeo)
        ++FAperturas;
    const bool conTitulos = !gSlTitulos.isEmpty();
    const bool cuadran = gSlTitulos.count() == CdsTmp.FieldCount();
    if (conTitulos && !cuadran && !FSondeo)
        ShowMessage(QStringLiteral("[Error en TITULOS][Falta definicion de titulos]"));
    // The fields outlive a reopening here: titles of an earlier opening must not stay.
    for (int i = 0; i < CdsTmp.FieldCount(); ++i) {
        TField& campo = CdsTmp.Fields()[i];
        campo.SetDisplayLabel(conTitulos && cuadran ? gSlTitulos[i] : campo.FieldName());
    }
    // The grid lays its columns out again only when its size changes.
    DBGrid1->resize(DBGrid1->width() + 1, DBGrid1->height());
    DBGrid1->resize(DBGrid1->width() - 1, DBGrid1->height());
    const int columnas = DBGrid1->model().columnCount();
    if (columnas > 0)
        emit DBGrid1->model().headerDataChanged(Qt::Horizontal, 0, columnas - 1);
}

void TCaptura::Datos1DataChange() {
    BitBtnAceptar->setEnabled(CdsTmp.RecordCount() > 0);
}

void TCaptura::CmbCamposClick() {
    edtBusqueda->clear();
    edtValor->clear();
}

void TCaptura::edtBusquedaKeyPress() {
    gStBusqueda = edtBusqueda->text();
}

void TCaptura::edtBusquedaChange() {
    const QString texto = edtBusqueda->text();
    if (texto.isEmpty() || !CdsTmp.Active())
        return;
    const QString campo = CmbCampos->codigoSeleccionado();
    if (campo.isEmpty())
        return;
    TField& field = CdsTmp.FieldByName(campo);
    const Variant actual = field.Value();
    Variant valor;
    try {
        valor =
            comoTipo(texto, actual.isEmptyOrNull() ? tipoDeCampo(field.DataType()) : actual.type());
    } catch (const Exception&) {
        edtBusqueda->setText(gStBusqueda);
        edtValor->clear();
        return;
    }
    CdsTmp.Locate(campo, valor, loCaseInsensitive | loPartialKey);
}

void TCaptura::SpeedButton1Click() {
    gStBusqueda = edtBusqueda->text();
    edtBusqueda->setText(edtValor->text());
}

void TCaptura::DBGrid1DblClick() {
    if (CdsTmp.RecordCount() == 0)
        return;
    BitBtnAceptarClick();
    reject(); // closing a modal dialog reports Cancel: gBoDobleClic tells the caller
    gBoDobleClic = true;
}

void TCaptura::BitBtnAceptarClick() {
    for (int i = 0; i < FVariables.count(); ++i)
        if (!capturarLinea(i))
            return;
}

bool TCaptura::capturarLinea(int i) {
    const QString linea = QString::number(i + 1);
    const QString nombre = FVariables[i].trimmed().toUpper();
    FVariables.setStrings(i, nombre);
    if (nombre.isEmpty()) {
        ShowMessage(QStringLiteral("[Error en VARIABLES][Linea (") + linea +
                    QStringLiteral(") vacia ]"));
        return false;
    }
    if (FDataSet != nullptr) {
        bool existe = false;
        for (int f = 0; f < CdsTmp.FieldCount() && !existe; ++f)
            existe = CdsTmp.Fields()[f].FieldName().trimmed().toUpper() == nombre;
        if (!existe) {
            ShowMessage(QStringLiteral("[Error en VARIABLES][no existe variable <") + nombre +
                        QStringLiteral("> en Query ]"));
            return false;
        }
    }
    const QString valor = CdsTmp.FieldByName(nombre).AsString();
    FValores.add(valor);
    if (FDataSet == nullptr)
        return true;

    const QString destino = FDestino[i].trimmed().toUpper();
    FDestino.setStrings(i, destino);
    if (destino.isEmpty()) {
        ShowMessage(QStringLiteral("[Error en DESTINO][Linea (") + linea +
                    QStringLiteral(") vacia ]"));
        return false;
    }
    if (!editando(*FDataSet)) {
        if (!FDataSet->IsEmpty() && gStPermEdita == QLatin1String("S"))
            FDataSet->Edit();
        else if (FDataSet->IsEmpty() && gStPermInserta == QLatin1String("S"))
            FDataSet->Insert();
    }
    if (!editando(*FDataSet))
        return true; // no permission: the line is skipped
    if (gCmpOrigen != nullptr) {
        if (!gCmpOrigen->LookUpField.isEmpty()) {
            if (TField* lookup = CdsTmp.FindField(gCmpOrigen->LookUpField.trimmed()))
                gCmpOrigen->ValorLookUp = lookup->AsString();
            else
                Application().messages().showError(
                    QStringLiteral(" Error de parametrización de componente [") + gCmpOrigen->Name +
                        QStringLiteral("] campo LookUpField [") + gCmpOrigen->LookUpField +
                        QStringLiteral("] no encontrado en query de consulta "),
                    Application().Title());
        } else {
            gCmpOrigen->ValorLookUp.clear();
        }
    }
    // The raised tag tells the field's own handlers that the value comes from a capture.
    TField& campo = FDataSet->FieldByName(destino);
    const int tag = campo.Tag();
    campo.SetTag(tag + 1000);
    try {
        campo.SetAsString(valor);
    } catch (...) {
        campo.SetTag(tag);
        throw;
    }
    campo.SetTag(tag);
    return true;
}

} // namespace nm
