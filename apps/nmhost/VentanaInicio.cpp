/*
 * Asks where the payroll database is and which company to open, and turns the answer into an
 * EleccionInicio. The constructor fills the controls from the remembered choice, and from then on
 * a change of mode or file goes through listarEmpresas, which rebuilds the company list by reading
 * the SQLite file. eleccion() is the one place that reads the controls back into a choice, used by
 * accept() to check it and by the caller after the dialog closes. The choice is stored only when
 * accept() finds nothing to object to.
 */
#include "VentanaInicio.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>
#include <QVBoxLayout>

namespace {

const QString kOrganizacion = QStringLiteral("NmDulmo");
const QString kAjustes = QStringLiteral("nmhost");

// The companies of a payroll database file, read-only; empty when the file is none.
QList<QPair<QString, QString>> empresasDe(const QString& archivo, bool& esBase) {
    QList<QPair<QString, QString>> empresas;
    esBase = false;
    // Qt keeps connections in a table by name, and adding one under a name in use replaces it; the
    // UUID keeps each call apart from other connections.
    const QString nombre = QStringLiteral("nmhost-inicio-") + QUuid::createUuid().toString();
    {
        // This inner block ends the life of db and the query before removeDatabase below, which
        // must not run while an object still uses the connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nombre);
        db.setDatabaseName(archivo);
        // Read-only also means that a path with no file fails to open, where SQLite's default
        // would create an empty database there.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(
                    QStringLiteral("SELECT cod_empr, nom_empr FROM gn_empre ORDER BY cod_empr"))) {
                // Set as soon as the query runs, so a payroll file whose company table has no rows
                // still counts as one, with an empty list.
                esBase = true;
                while (q.next())
                    empresas.append({q.value(0).toString(), q.value(1).toString().trimmed()});
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(nombre);
    return empresas;
}

} // namespace

// Protocol and user fall back to SQLITE and to the USER variable, or "nomina" without it; the rest
// come back empty. The password is not read because recordar() does not store it.
EleccionInicio EleccionInicio::recordada() {
    const QSettings s(kOrganizacion, kAjustes);
    EleccionInicio e;
    e.protocolo = s.value(QStringLiteral("inicio/protocolo"), e.protocolo).toString();
    e.alias = s.value(QStringLiteral("inicio/alias")).toString();
    e.servidor = s.value(QStringLiteral("inicio/servidor")).toString();
    e.usuario = s.value(QStringLiteral("inicio/usuario"),
                        qEnvironmentVariable("USER", QStringLiteral("nomina")))
                    .toString();
    e.empresa = s.value(QStringLiteral("inicio/empresa")).toString();
    return e;
}

// Overwrites all five values together, so after a file is chosen the alias is its path and the
// stored server is empty.
void EleccionInicio::recordar() const {
    QSettings s(kOrganizacion, kAjustes);
    s.setValue(QStringLiteral("inicio/protocolo"), protocolo);
    s.setValue(QStringLiteral("inicio/alias"), alias);
    s.setValue(QStringLiteral("inicio/servidor"), servidor);
    s.setValue(QStringLiteral("inicio/usuario"), usuario);
    s.setValue(QStringLiteral("inicio/empresa"), empresa);
}

VentanaInicio::VentanaInicio(const QString& archivo, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("VentanaInicio"));
    setWindowTitle(QStringLiteral("Velnar Nómina — Liquidación final de contrato"));
    EleccionInicio e = EleccionInicio::recordada();
    // A file given at start replaces the remembered connection in this local copy only; the
    // settings keep the old one until accept(). The remembered user and company stay on offer.
    if (!archivo.isEmpty()) {
        e.protocolo = QStringLiteral("SQLITE");
        e.alias = QFileInfo(archivo).absoluteFilePath();
        e.servidor.clear();
    }
    // Kept aside because the company combo has no items until listarEmpresas fills it, and that
    // first listing needs a code to look for.
    empresaRecordada_ = e.empresa;

    auto* layout = new QVBoxLayout(this);
    auto* titulo = new QLabel(QStringLiteral("¿Dónde está la base de datos de la nómina?"), this);
    QFont negrita = titulo->font();
    negrita.setBold(true);
    titulo->setFont(negrita);
    layout->addWidget(titulo);

    porArchivo_ = new QRadioButton(QStringLiteral("En un &archivo (SQLite)"), this);
    porArchivo_->setObjectName(QStringLiteral("porArchivo"));
    layout->addWidget(porArchivo_);
    grupoArchivo_ = new QWidget(this);
    auto* filaArchivo = new QHBoxLayout(grupoArchivo_);
    filaArchivo->setContentsMargins(24, 0, 0, 0);
    // One alias serves both modes, so it goes either here or in the server's database box, and the
    // other box starts empty.
    archivo_ = new QLineEdit(e.protocolo == u"SQLITE" ? e.alias : QString(), grupoArchivo_);
    archivo_->setObjectName(QStringLiteral("archivo"));
    archivo_->setPlaceholderText(QStringLiteral("/ruta/de/la/nomina.sqlite"));
    archivo_->setMinimumWidth(archivo_->fontMetrics().averageCharWidth() * 48);
    auto* examinar = new QPushButton(QStringLiteral("&Examinar…"), grupoArchivo_);
    examinar->setObjectName(QStringLiteral("examinar"));
    filaArchivo->addWidget(archivo_, 1);
    filaArchivo->addWidget(examinar);
    layout->addWidget(grupoArchivo_);

    porServidor_ = new QRadioButton(QStringLiteral("En un &servidor (PostgreSQL u ODBC)"), this);
    porServidor_->setObjectName(QStringLiteral("porServidor"));
    layout->addWidget(porServidor_);
    grupoServidor_ = new QWidget(this);
    auto* formaServidor = new QFormLayout(grupoServidor_);
    formaServidor->setContentsMargins(24, 0, 0, 0);
    protocolo_ = new QComboBox(grupoServidor_);
    protocolo_->setObjectName(QStringLiteral("protocolo"));
    protocolo_->addItem(QStringLiteral("PostgreSQL"), QStringLiteral("PSQL"));
    protocolo_->addItem(QStringLiteral("ODBC"), QStringLiteral("ODBC"));
    // The index follows the order of the two addItem calls above; a remembered SQLITE also falls
    // to PostgreSQL here.
    protocolo_->setCurrentIndex(e.protocolo == u"ODBC" ? 1 : 0);
    base_ = new QLineEdit(e.protocolo != u"SQLITE" ? e.alias : QString(), grupoServidor_);
    base_->setObjectName(QStringLiteral("base"));
    base_->setPlaceholderText(QStringLiteral("base de datos u origen de datos ODBC"));
    servidor_ = new QLineEdit(e.servidor, grupoServidor_);
    servidor_->setObjectName(QStringLiteral("servidor"));
    servidor_->setPlaceholderText(QStringLiteral("localhost:5432"));
    usuario_ = new QLineEdit(e.usuario, grupoServidor_);
    usuario_->setObjectName(QStringLiteral("usuario"));
    clave_ = new QLineEdit(grupoServidor_);
    clave_->setObjectName(QStringLiteral("clave"));
    clave_->setEchoMode(QLineEdit::Password);
    clave_->setPlaceholderText(QStringLiteral("no se guarda"));
    formaServidor->addRow(QStringLiteral("Tipo:"), protocolo_);
    formaServidor->addRow(QStringLiteral("Base de datos:"), base_);
    formaServidor->addRow(QStringLiteral("Servidor:"), servidor_);
    formaServidor->addRow(QStringLiteral("Usuario:"), usuario_);
    formaServidor->addRow(QStringLiteral("Contraseña:"), clave_);
    layout->addWidget(grupoServidor_);

    auto* formaEmpresa = new QFormLayout;
    empresa_ = new QComboBox(this);
    empresa_->setObjectName(QStringLiteral("empresa"));
    empresa_->setEditable(true);
    // Typed text must not become an item: eleccion() takes an item's data as the company code, and
    // an item added by typing would have none.
    empresa_->setInsertPolicy(QComboBox::NoInsert);
    empresa_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    formaEmpresa->addRow(QStringLiteral("E&mpresa:"), empresa_);
    layout->addLayout(formaEmpresa);

    aviso_ = new QLabel(this);
    aviso_->setObjectName(QStringLiteral("aviso"));
    aviso_->setWordWrap(true);
    aviso_->setStyleSheet(QStringLiteral("color: #b00000;"));
    aviso_->hide();
    layout->addWidget(aviso_);

    auto* botones = new QDialogButtonBox(this);
    botones->addButton(QStringLiteral("&Abrir"), QDialogButtonBox::AcceptRole)->setDefault(true);
    botones->addButton(QStringLiteral("&Cancelar"), QDialogButtonBox::RejectRole);
    layout->addWidget(botones);
    connect(botones, &QDialogButtonBox::accepted, this, &VentanaInicio::accept);
    connect(botones, &QDialogButtonBox::rejected, this, &VentanaInicio::reject);

    (e.protocolo == u"SQLITE" ? porArchivo_ : porServidor_)->setChecked(true);
    // Connected after the initial setChecked, so that building the window does not trigger it; the
    // direct mostrarModo() call below does the first update. One connection covers both
    // directions, because choosing the server button unchecks this one and toggled fires then too.
    connect(porArchivo_, &QRadioButton::toggled, this, [this] { mostrarModo(); });
    connect(examinar, &QPushButton::clicked, this, [this] { elegirArchivo(); });
    // editingFinished comes on Enter or when the box loses focus, so the database is not opened at
    // every keystroke.
    connect(archivo_, &QLineEdit::editingFinished, this, [this] { listarEmpresas(); });
    mostrarModo();
}

// The group not in use is disabled but keeps its text, so switching back and forth loses nothing
// typed in it.
void VentanaInicio::mostrarModo() {
    const bool archivo = porArchivo_->isChecked();
    grupoArchivo_->setEnabled(archivo);
    grupoServidor_->setEnabled(!archivo);
    listarEmpresas();
}

// For a file, the companies it holds to choose from; for a server the code is typed (its
// companies can only be read once connected, with the password).
void VentanaInicio::listarEmpresas() {
    // Must be read before clear() empties the combo. With items listed, the current choice is
    // carried over to the new list; with none, the company remembered at start is used.
    const QString antes = empresa_->count() > 0 ? eleccion().empresa : empresaRecordada_;
    empresa_->clear();
    aviso_->hide();
    if (porArchivo_->isChecked() && !archivo_->text().trimmed().isEmpty() &&
        QFileInfo(archivo_->text().trimmed()).isFile()) {
        bool esBase = false;
        for (const auto& [codigo, nombre] : empresasDe(archivo_->text().trimmed(), esBase))
            empresa_->addItem(QStringLiteral("%1 — %2").arg(codigo, nombre), codigo);
        if (!esBase)
            avisar(QStringLiteral("El archivo no es una base de datos de la nómina (no tiene la "
                                  "tabla de empresas)"));
    }
    // Looks for the code, not the label, so "1" finds "1 — NOMBRE". If the code is not in a list
    // that has items, the combo stays on the first one; with no items, the code is put in as text.
    const int i = empresa_->findData(antes);
    if (i >= 0)
        empresa_->setCurrentIndex(i);
    else if (empresa_->count() == 0)
        empresa_->setEditText(antes);
}

void VentanaInicio::elegirArchivo() {
    const QString actual = archivo_->text().trimmed();
    QFileDialog d(this, QStringLiteral("Base de datos de la nómina"),
                  actual.isEmpty() ? QDir::homePath() : QFileInfo(actual).absolutePath(),
                  QStringLiteral("Bases de datos SQLite (*.sqlite *.sqlite3 *.db);;Todos los "
                                 "archivos (*)"));
    d.setOption(QFileDialog::DontUseNativeDialog); // in the module's language
    d.setFileMode(QFileDialog::ExistingFile);
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
        return;
    // setText does not emit editingFinished, so the companies have to be listed explicitly
    // afterwards.
    archivo_->setText(d.selectedFiles().constFirst());
    listarEmpresas();
}

void VentanaInicio::avisar(const QString& texto) {
    aviso_->setText(texto);
    aviso_->show();
}

EleccionInicio VentanaInicio::eleccion() const {
    EleccionInicio e;
    if (porArchivo_->isChecked()) {
        e.protocolo = QStringLiteral("SQLITE");
        // A relative path is made absolute, so it means the same file when remembered and reopened
        // from another folder. An empty box stays empty, which is how accept() knows that no file
        // was chosen.
        e.alias = archivo_->text().trimmed().isEmpty()
                      ? QString()
                      : QFileInfo(archivo_->text().trimmed()).absoluteFilePath();
    } else {
        e.protocolo = protocolo_->currentData().toString();
        e.alias = base_->text().trimmed();
        e.servidor = servidor_->text().trimmed();
        // The password is the one text taken untrimmed, since spaces can be part of it.
        e.clave = clave_->text();
    }
    e.usuario = usuario_->text().trimmed();
    // A listed company, or the code typed (what comes before " — ", if anything).
    const int i = empresa_->findText(empresa_->currentText());
    // Choosing "1 — NOMBRE" gives its data, "1". Typing "12 — OTRA" where no such item exists
    // gives the part before the dash, trimmed to "12"; a bare "12" passes unchanged.
    e.empresa = i >= 0 ? empresa_->itemData(i).toString()
                       : empresa_->currentText().section(QStringLiteral("—"), 0, 0).trimmed();
    return e;
}

QStringList VentanaInicio::empresasListadas() const {
    QStringList lista;
    for (int i = 0; i < empresa_->count(); ++i)
        lista << empresa_->itemText(i);
    return lista;
}

// Each failed check shows its message and returns without reaching QDialog::accept, so the window
// stays open with what was typed. For a server only the presence of a database name and user is
// checked; no connection is tried here.
void VentanaInicio::accept() {
    const EleccionInicio e = eleccion();
    aviso_->hide();
    if (e.protocolo == u"SQLITE") {
        if (e.alias.isEmpty())
            return avisar(QStringLiteral("Elija el archivo de la base de datos"));
        if (!QFileInfo(e.alias).isFile())
            return avisar(QStringLiteral("No existe el archivo %1").arg(e.alias));
        // Reads the file again instead of relying on the last listing; only esBase matters here
        // and the companies returned are dropped.
        bool esBase = false;
        empresasDe(e.alias, esBase);
        if (!esBase)
            return avisar(QStringLiteral("El archivo %1 no es una base de datos de la nómina (no "
                                         "tiene la tabla de empresas)")
                              .arg(e.alias));
    } else {
        if (e.alias.isEmpty())
            return avisar(
                QStringLiteral("Escriba el nombre de la base de datos o del origen ODBC"));
        if (e.usuario.isEmpty())
            return avisar(QStringLiteral("Escriba el usuario de la base de datos"));
    }
    bool numero = false;
    // The code has to fit an int: an empty text, "12a" or "3000000000" is refused. Whether the
    // company is in the list is not checked.
    e.empresa.toInt(&numero);
    if (!numero)
        return avisar(QStringLiteral("Elija la empresa (su código es un número)"));
    // Comes after all the checks, so a refused or cancelled window leaves the previous choice in
    // the settings.
    e.recordar();
    QDialog::accept();
}
