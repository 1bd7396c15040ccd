// nmhost's start window on the offscreen platform: the companies of the chosen file, what it
// refuses before anything is opened, and the choice remembered for the next run.

#include "VentanaInicio.h"
#include "demo/DemoData.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Every test has its own temporary folder for databases and settings, so a choice remembered in
// one test cannot show up in another or reach the user's settings.
class Inicio : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Must come before any window is made, since a QSettings object that already exists keeps
        // its old path.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           dir.filePath(QStringLiteral("ajustes")));
    }
    // Finds a control by type and object name, so renaming one in the window breaks these tests.
    // EXPECT is used because ASSERT cannot stand in a function that returns a value.
    template <class T> static T* hijo(const VentanaInicio& v, const char* nombre) {
        T* w = v.findChild<T*>(QLatin1String(nombre));
        EXPECT_NE(w, nullptr) << nombre;
        return w;
    }
    // The notice's text, or empty while it is hidden. The windows are never shown here, so
    // isVisible would be false for every label; isHidden tells whether the label itself was
    // hidden.
    static QString aviso(const VentanaInicio& v) {
        auto* l = hijo<QLabel>(v, "aviso");
        return l->isHidden() ? QString() : l->text();
    }
    QTemporaryDir dir;
};

TEST_F(Inicio, ListsTheFilesCompaniesAndRemembersTheChoice) {
    const QString db = dir.filePath(QStringLiteral("nomina.sqlite"));
    nm::DemoData::generate(db, 20);
    {
        // This window is gone before the next one is built, so `otra` can know the file and
        // company only from the settings.
        VentanaInicio v(db); // as the menu's %f gives it
        EXPECT_TRUE(hijo<QRadioButton>(v, "porArchivo")->isChecked());
        const QStringList empresas = v.empresasListadas();
        ASSERT_EQ(empresas.size(), 1);
        EXPECT_TRUE(empresas[0].startsWith(QStringLiteral("1 — "))) << empresas[0].toStdString();
        // Nothing was selected by the test: the only company listed is already the choice, given
        // as its bare code without the label's text.
        EXPECT_EQ(v.eleccion().empresa, QStringLiteral("1"));
        v.accept();
        EXPECT_EQ(v.result(), QDialog::Accepted) << aviso(v).toStdString();
        EXPECT_EQ(v.eleccion().protocolo, QStringLiteral("SQLITE"));
        EXPECT_EQ(v.eleccion().alias, QFileInfo(db).absoluteFilePath());
    }
    // Next time, without a file: the same file and company.
    VentanaInicio otra;
    EXPECT_EQ(otra.eleccion().alias, QFileInfo(db).absoluteFilePath());
    EXPECT_EQ(otra.eleccion().empresa, QStringLiteral("1"));

    // A server: protocol, database, server and user are remembered, the password never.
    hijo<QRadioButton>(otra, "porServidor")->setChecked(true);
    hijo<QLineEdit>(otra, "base")->setText(QStringLiteral("nomina"));
    hijo<QLineEdit>(otra, "servidor")->setText(QStringLiteral("db.empresa.local:5433"));
    hijo<QLineEdit>(otra, "usuario")->setText(QStringLiteral("liquidador"));
    hijo<QLineEdit>(otra, "clave")->setText(QStringLiteral("secreta"));
    // Company 3 is not in the demo file; for a server a typed code is enough.
    hijo<QComboBox>(otra, "empresa")->setEditText(QStringLiteral("3"));
    otra.accept();
    ASSERT_EQ(otra.result(), QDialog::Accepted) << aviso(otra).toStdString();
    EXPECT_EQ(otra.eleccion().clave, QStringLiteral("secreta"));
    // `otra` still exists here, so the choice must have been stored by accept, not when the window
    // is destroyed.
    const VentanaInicio tercera;
    const EleccionInicio e = tercera.eleccion();
    // The test never sets a protocol; PSQL comes with choosing a server.
    EXPECT_EQ(e.protocolo, QStringLiteral("PSQL"));
    EXPECT_EQ(e.alias, QStringLiteral("nomina"));
    EXPECT_EQ(e.servidor, QStringLiteral("db.empresa.local:5433"));
    EXPECT_EQ(e.usuario, QStringLiteral("liquidador"));
    EXPECT_EQ(e.empresa, QStringLiteral("3"));
    EXPECT_TRUE(e.clave.isEmpty());
    // The raw file is searched, so the password would be found under whatever key it was written.
    // The two names must be those the window uses, or the file will not open.
    QFile ajustes(QSettings(QStringLiteral("NmDulmo"), QStringLiteral("nmhost")).fileName());
    ASSERT_TRUE(ajustes.open(QIODevice::ReadOnly));
    EXPECT_FALSE(ajustes.readAll().contains("secreta"));
}

// What cannot be opened is said in the window, which stays open; nothing is remembered.
TEST_F(Inicio, RefusesWhatCannotBeOpened) {
    const QString texto = dir.filePath(QStringLiteral("notas.sqlite"));
    {
        // The block closes the file, so its text is on disk before a window reads it. The
        // extension is that of a database; only the content is wrong.
        QFile f(texto);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("no es una base de datos");
    }
    struct Caso {
        QString archivo;
        const char* mensaje;
    };
    const Caso casos[] = {
        {QString(), "Elija el archivo de la base de datos"},
        {dir.filePath(QStringLiteral("no-existe.sqlite")), "No existe el archivo"},
        {texto, "no es una base de datos de la nómina"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.mensaje);
        VentanaInicio v;
        hijo<QLineEdit>(v, "archivo")->setText(c.archivo);
        // A valid company is typed, so the file is the only reason left to refuse.
        hijo<QComboBox>(v, "empresa")->setEditText(QStringLiteral("1"));
        v.accept();
        EXPECT_NE(v.result(), QDialog::Accepted);
        EXPECT_TRUE(aviso(v).contains(QString::fromUtf8(c.mensaje))) << aviso(v).toStdString();
    }
    const QString db = dir.filePath(QStringLiteral("nomina.sqlite"));
    nm::DemoData::generate(db, 20);
    VentanaInicio sinEmpresa(db);
    // Now the file is good and the company text holds no code.
    hijo<QComboBox>(sinEmpresa, "empresa")->setEditText(QStringLiteral("la principal"));
    sinEmpresa.accept();
    EXPECT_NE(sinEmpresa.result(), QDialog::Accepted);
    EXPECT_TRUE(aviso(sinEmpresa).contains(QStringLiteral("Elija la empresa")));
    // After four refusals, the last with a usable file, a new window still starts without one.
    EXPECT_TRUE(VentanaInicio().eleccion().alias.isEmpty());
}

} // namespace
