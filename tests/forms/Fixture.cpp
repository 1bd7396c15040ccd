/*
 * Prepares and dismantles the surroundings of a form test: session globals, a message recorder, a
 * scripted date picker, and the data module with its form on the demo database. SetUp leaves the
 * form unbuilt, so a test calls abrir once it knows its company and host parameter. The contract
 * count comes from plain SQL, apart from the form's own query.
 */
#include "tests/forms/Fixture.h"

#include "demo/DemoData.h"
#include "platform/ui/Application.h"
#include "suite/TVnFecha.h"
#include "suite/Ugnproce.h"
#include "tests/support/DemoFixture.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace nm::prueba {

int contratosListables() {
    // Counted on the first call and kept for the rest of the process.
    static const int total = [] {
        int n = 0;
        {
            // This block must close before removeDatabase, because Qt wants no QSqlDatabase or
            // QSqlQuery left on a connection being removed.
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("cuenta"));
            db.setDatabaseName(rutaDemo());
            db.open();
            QSqlQuery q(db);
            q.exec(QStringLiteral("select count(*) from nm_contr b join bi_emple a on "
                                  "a.cod_empr = b.cod_empr and a.cod_empl = b.cod_empl "
                                  "where b.cod_empr = 1 and b.cod_empl > 0"));
            q.next();
            n = q.value(0).toInt();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("cuenta"));
        return n;
    }();
    return total;
}

void FormaDemo::SetUp() {
    Application().setMessageSink(&sink);
    TVnFecha::setSelector([this](TVnFecha& boton, const QDate&) {
        selectores << boton.objectName();
        return std::optional<QDate>();
    });
    limpiarSesion();
    gStProtocolo = QStringLiteral("SQLITE");
    gStAliasCnx = rutaDemo();
    gStParUsu = QStringLiteral("ADMIN");
}

void FormaDemo::abrir(const QString& empresa, const QString& parametro4) {
    gStParEmp = empresa;
    Application().setCommandLine(
        {QStringLiteral("nmhost"), QStringLiteral("SQLITE"), rutaDemo(), QString(), parametro4});
    datos = std::make_unique<TDtmNmDulmo>();
    forma = std::make_unique<TFrmNmDulmo>(*datos);
}

void FormaDemo::TearDown() {
    // The form was built on *datos, so it has to go first.
    forma.reset();
    datos.reset();
    TVnFecha::setSelector(nullptr);
    Application().setMessageSink(nullptr);
    Application().setCommandLine({});
    limpiarSesion();
}

} // namespace nm::prueba
