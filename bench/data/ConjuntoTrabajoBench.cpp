// The working-set build of a run over the demo company, for 1,000 and 10,000 listed contracts
// (or the sizes given as arguments): total time, time and server requests per contract, and the
// ratio of the build to one plain pass over the same rows (the listed contracts and the concept
// lines of the range). The build should grow linearly with the contracts.

#include "data/DNmDulmo.h"
#include "data/FormaLiquidacion.h"
#include "data/VariablesCorrida.h"
#include "demo/DemoData.h"
#include "platform/db/TClientDataSet.h"
#include "platform/remote/SDCOMConnection.h"
#include "platform/ui/Application.h"
#include "server/SqlAppServer.h"
#include "server/StatementScanner.h"
#include "server/ValueMapping.h"
#include "tests/support/FormaSinVentana.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <cstdio>

using namespace nm;

namespace {

// The data module's form without a window on its own connection to the file.
class FormaBanco : public prueba::FormaConectada {
public:
    // sqlite is static because it runs while the base is still being constructed, before this
    // object has any state of its own.
    explicit FormaBanco(const QString& ruta) : FormaConectada(sqlite(ruta)) { tag = 1; }
    // Returns the server's running total, so a caller measures a stretch of work by subtracting
    // two readings. The reference cast throws std::bad_cast if the connection is served by
    // anything other than SqlAppServer.
    long peticiones() { return dynamic_cast<SqlAppServer&>(conexion().appServer()).requestCount(); }

private:
    static ConnectionParams sqlite(const QString& ruta) {
        ConnectionParams p;
        p.protocol = QStringLiteral("SQLITE");
        p.alias = ruta;
        return p;
    }
};

// Resident and peak memory of the process in MB, from /proc (0 where it is not available).
double memoriaMb(const char* clave) {
    // A line such as "VmRSS: 20480 kB" loses its key, is trimmed and split at the space, and 20480
    // / 1024 gives 20 MB. The key has to include the colon, or the number would not be the first
    // piece left.
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& linea : f.readAll().split('\n'))
        if (linea.startsWith(clave))
            return linea.mid(int(qstrlen(clave))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// Reads every field of every visible row once.
double recorrer(TClientDataSet& ds) {
    // The summed text lengths give the reads a result that callers go on to use, so the loop
    // cannot be dropped as dead work. The cursor is left at the end of the dataset.
    double suma = 0;
    for (ds.First(); !ds.Eof(); ds.Next())
        for (int i = 0; i < ds.FieldCount(); ++i)
            suma += ds.Fields()[i].AsString().size();
    return suma;
}

// Figures of one run at one size. The prefixes give the unit: ms for milliseconds, mb for resident
// or peak megabytes at a point of the run, us for microseconds per contract. The mb values are
// absolute readings; main subtracts neighbours to show what each stage added.
struct Medida {
    int contratos = 0;
    int listados = 0;
    int lineas = 0;
    int copiados = 0;
    int errores = 0;
    double msGenerar = 0, msLista = 0, msConceptos = 0, msConstruir = 0, msLectura = 0;
    double mbInicio = 0, mbLista = 0, mbConceptos = 0, mbConjunto = 0, mbPico = 0;
    long peticiones = 0;
    int aperturas = 0;
    double usApertura = 0, usDirecta = 0;
    double msConceptosDirecta = 0;
};

// The concept statement prepared and read directly through Qt SQL, every column of every row.
double conceptosDirectos(const QString& ruta, const QString& texto,
                         const VariablesCorrida& corrida) {
    double control = 0;
    QElapsedTimer t;
    {
        // The inner block destroys the query and the database handle before removeDatabase runs;
        // Qt warns about a connection still in use if a handle outlives it.
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-conceptos"));
        db.setDatabaseName(ruta);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        db.open();
        const ScannedStatement sentencia = scanStatement(texto);
        // Started after opening the file and scanning the statement, so the time covers preparing,
        // binding, executing and reading.
        t.start();
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.prepare(sentencia.text);
        // Values are bound by position, in the order the scanner found the names. FECINIC receives
        // the start of the range and every other name receives its end.
        for (int i = 0; i < sentencia.names.size(); ++i)
            q.bindValue(i, toBindValue(sentencia.names[i], ftDateTime,
                                       Variant::fromDate(sentencia.names[i] == u"FECINIC"
                                                             ? corrida.gDtFecInicial
                                                             : corrida.gDtFecFinal)));
        q.exec();
        const int columnas = q.record().count();
        while (q.next())
            for (int i = 0; i < columnas; ++i)
                control += q.value(i).isNull() ? 0 : 1;
    }
    const double ms = t.nsecsElapsed() / 1e6;
    QSqlDatabase::removeDatabase(QStringLiteral("bench-conceptos"));
    // control counts non-null values and cannot be negative, so the result is ms; the test just
    // keeps the reads in use.
    return control < 0 ? -ms : ms;
}

// One small per-contract statement (the bonus book) for every contract of the working set: opened
// through the dataset, as the report's values do, and the same statement prepared once and read
// directly through Qt SQL, every column of every row.
void medirAperturas(TDtmNmDulmo& dm, const QString& ruta, Medida& m) {
    TClientDataSet& libro = *dm.QryLPrima;
    const Variant empresa(static_cast<int32_t>(DemoData::kCompany));
    const Variant desde = Variant::fromDate(fromQDate(QDate(2019, 1, 1)));
    std::vector<std::pair<double, QString>> contratos;
    // The keys are copied out before the timer starts, so walking CdsLocal is not charged to the
    // openings. CopiarEmpleadosTemporal must already have filled it.
    for (dm.CdsLocal->First(); !dm.CdsLocal->Eof(); dm.CdsLocal->Next())
        contratos.emplace_back(dm.CdsLocal->FieldByName(QStringLiteral("COD_EMPL")).AsFloat(),
                               dm.CdsLocal->FieldByName(QStringLiteral("NRO_CONT")).AsString());
    double control = 0;
    QElapsedTimer t;
    t.start();
    for (const auto& [empleado, contrato] : contratos) {
        // Closed before the parameters change, so that each Open runs the statement with this
        // contract's values. The four parameters are set by position: company, employee, contract
        // and start date.
        libro.Close();
        libro.Params()[0].SetValue(empresa);
        libro.Params()[1].SetValue(Variant(empleado));
        libro.Params()[2].SetValue(Variant(contrato));
        libro.Params()[3].SetValue(desde);
        libro.Open();
        control += recorrer(libro);
    }
    // Nanoseconds / 1e3 are microseconds, shared among the contracts: 50 ms over 1,000 contracts
    // is 50 us each. With no contracts the divisor is 1 instead of 0.
    m.usApertura = t.nsecsElapsed() / 1e3 / std::max<size_t>(1, contratos.size());
    m.aperturas = static_cast<int>(contratos.size());
    libro.Close();

    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-directa"));
        db.setDatabaseName(ruta);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        db.open();
        // Takes the text from the dataset itself, so both measurements run the same statement.
        const ScannedStatement sentencia = scanStatement(libro.SQL().text());
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.prepare(sentencia.text);
        // Restarted after prepare: the direct figure leaves out the single preparation and holds
        // the binding, execution and reading for each contract.
        t.restart();
        for (const auto& [empleado, contrato] : contratos) {
            q.bindValue(0, toBindValue(QStringLiteral("p0"), ftInteger, empresa));
            q.bindValue(1, toBindValue(QStringLiteral("p1"), ftFloat, Variant(empleado)));
            q.bindValue(2, toBindValue(QStringLiteral("p2"), ftString, Variant(contrato)));
            q.bindValue(3, toBindValue(QStringLiteral("p3"), ftDateTime, desde));
            q.exec();
            while (q.next())
                for (int i = 0; i < 4; ++i)
                    control += q.value(i).isNull() ? 0 : 1;
            // Releases the finished result so the prepared statement can be bound and executed
            // again for the next contract.
            q.finish();
        }
        m.usDirecta = t.nsecsElapsed() / 1e3 / std::max<size_t>(1, contratos.size());
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-directa"));
    if (control < 0)
        std::printf("?");
}

// Runs one size from an empty directory to the finished figures. The stages depend on each other:
// the list and the concept lines must be open before the plain pass and the build, and the build
// must come before medirAperturas.
Medida medir(int contratos) {
    Medida m;
    m.contratos = contratos;
    // Declared before the form and the data module, so it is destroyed after them and the database
    // file outlives the connection that uses it.
    QTemporaryDir dir;
    const QString ruta = dir.filePath(QStringLiteral("demo.db"));
    QElapsedTimer t;
    t.start();
    DemoData::generate(ruta, contratos);
    m.msGenerar = t.nsecsElapsed() / 1e6;

    FormaBanco forma(ruta);
    TDtmNmDulmo dm(&forma);
    Application().setTag(DemoData::kCompany);
    // The run's settings and date range are in place before any query is opened; conceptosDirectos
    // later binds the same two dates.
    dm.Corrida.gStDriverBD = QStringLiteral("SQLITE");
    dm.Corrida.gStTipNomi = QStringLiteral("'D'");
    dm.Corrida.gBoRepSimu = false;
    dm.gSmNroReli = -1;
    dm.Corrida.gDtFecInicial = fromQDate(QDate(2019, 1, 1));
    dm.Corrida.gDtFecFinal = fromQDate(QDate(2019, 12, 31));

    m.mbInicio = memoriaMb("VmRSS:");
    t.restart();
    // Appended before Open, with a leading space to keep it apart from the text already there.
    // That text must end where another AND condition can follow.
    dm.QryEmpleado->SQL().add(QStringLiteral(" AND a.cod_empr = 1"));
    dm.QryEmpleado->Open();
    m.msLista = t.nsecsElapsed() / 1e6;
    m.listados = dm.QryEmpleado->RecordCount();
    m.mbLista = memoriaMb("VmRSS:");

    t.restart();
    // The concept timing also includes opening the company query.
    dm.QryEmpresa->Params()[0].SetValue(Variant(int32_t(DemoData::kCompany)));
    dm.QryEmpresa->Open();
    dm.ReconsultarQryPreno();
    m.msConceptos = t.nsecsElapsed() / 1e6;
    m.mbConceptos = memoriaMb("VmRSS:");
    // Called after ReconsultarQryPreno so that it reads the statement text as that call left it.
    m.msConceptosDirecta = conceptosDirectos(ruta, dm.QryPrenoIngYEgr->SQL().text(), dm.Corrida);

    // The plain pass: the same rows, without filters or copies.
    t.restart();
    double control = recorrer(*dm.QryEmpleado);
    // With the filter off, both the count and the pass cover all the concept lines of the range.
    // It is switched on again before the build, which therefore starts with the dataset as it was.
    dm.QryPrenoIngYEgr->SetFiltered(false);
    m.lineas = dm.QryPrenoIngYEgr->RecordCount();
    control += recorrer(*dm.QryPrenoIngYEgr);
    dm.QryPrenoIngYEgr->SetFiltered(true);
    m.msLectura = t.nsecsElapsed() / 1e6;

    // The counter runs for the whole connection, so the requests already spent on the list and the
    // concept lines are subtracted.
    const long antes = forma.peticiones();
    t.restart();
    dm.CopiarEmpleadosTemporal();
    m.msConstruir = t.nsecsElapsed() / 1e6;
    m.peticiones = forma.peticiones() - antes;
    m.copiados = dm.CdsLocal->RecordCount();
    m.errores = dm.CdsErrores->RecordCount();
    m.mbConjunto = memoriaMb("VmRSS:");
    // VmHWM is the peak since the process started. If 10,000 contracts run before 1,000, the
    // smaller run still reports the larger one's peak.
    m.mbPico = memoriaMb("VmHWM:");
    // Kept after the memory and request readings, so its own openings do not count towards the
    // build.
    medirAperturas(dm, ruta, m);
    if (control < 0)
        std::printf("?");
    return m;
}

} // namespace

// Measures each size in turn, prints its figures, and then compares every later size with the
// first. An argument that is not a number becomes 0 contracts.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    registerSqlAppServer();
    std::vector<int> tamanos;
    for (int i = 1; i < argc; ++i)
        tamanos.push_back(QString::fromLocal8Bit(argv[i]).toInt());
    if (tamanos.empty())
        tamanos = {1000, 10000};

    std::vector<Medida> medidas;
    for (int n : tamanos) {
        const Medida m = medir(n);
        medidas.push_back(m);
        std::printf("contratos %d: listados %d, lineas del rango %d, copiados %d, errores %d\n",
                    m.contratos, m.listados, m.lineas, m.copiados, m.errores);
        std::printf("  demo-db %.0f ms; abrir lista %.1f ms; consulta de conceptos %.1f ms\n",
                    m.msGenerar, m.msLista, m.msConceptos);
        // Both per-contract figures divide by the contracts listed, not by those copied, so
        // contracts the build leaves out still count in the divisor.
        std::printf("  construccion %.1f ms total, %.1f us por contrato, %.3f peticiones al "
                    "servidor por contrato (%ld en total)\n",
                    m.msConstruir, 1000.0 * m.msConstruir / std::max(1, m.listados),
                    double(m.peticiones) / std::max(1, m.listados), m.peticiones);
        std::printf("  lectura simple de las mismas filas %.1f ms; construccion / lectura = %.2f\n",
                    m.msLectura, m.msConstruir / std::max(1e-9, m.msLectura));
        std::printf("  memoria: inicio %.1f MB; +lista %.1f MB; +conceptos %.1f MB; +conjunto "
                    "%.1f MB; residente %.1f MB, pico del proceso %.1f MB\n",
                    m.mbInicio, m.mbLista - m.mbInicio, m.mbConceptos - m.mbLista,
                    m.mbConjunto - m.mbConceptos, m.mbConjunto, m.mbPico);
        std::printf(
            "  consulta de conceptos %.1f ms, la misma sentencia leida directamente %.1f ms, "
            "razon %.2f\n",
            m.msConceptos, m.msConceptosDirecta,
            m.msConceptos / std::max(1e-9, m.msConceptosDirecta));
        std::printf(
            "  libro de primas por contrato (%d veces): conjunto de datos %.1f us, la misma "
            "sentencia leida directamente %.1f us, razon %.2f\n",
            m.aperturas, m.usApertura, m.usDirecta, m.usApertura / std::max(1e-9, m.usDirecta));
    }
    // Growth is measured against the first size, not the previous one. From 1,000 to 10,000 listed
    // contracts the factor is 10, and a build time up to 11 times as long still prints "lineal",
    // since 10% is allowed for noise and fixed costs. A single size prints no comparison.
    for (size_t i = 1; i < medidas.size(); ++i) {
        const double crece = medidas[i].msConstruir / std::max(1e-9, medidas[0].msConstruir);
        const double contratos = double(medidas[i].listados) / std::max(1, medidas[0].listados);
        std::printf("crecimiento %d -> %d contratos: x%.2f en contratos, x%.2f en tiempo de "
                    "construccion (%s)\n",
                    medidas[0].contratos, medidas[i].contratos, contratos, crece,
                    crece <= 1.1 * contratos ? "lineal" : "MAS QUE LINEAL");
    }
    return 0;
}
