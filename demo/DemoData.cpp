#include "demo/DemoData.h"

#include "demo/DemoCatalog.h"
#include "demo/DemoGenerator.h"
#include "platform/core/Exception.h"
#include "platform/core/TDateTime.h"
#include "server/Schema.h"
#include "util/UtilVelnar.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <atomic>
#include <cmath>
#include <cstdio>

namespace nm::demo {

uint64_t Rng::next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

int Rng::range(int lo, int hi) {
    if (hi <= lo)
        return lo;
    return lo + static_cast<int>(next() % static_cast<uint64_t>(hi - lo + 1));
}

double Rng::unit() {
    return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0);
}

int commercialDays(const QDate& from, const QDate& to) {
    return DiasEntreFechas(QStringLiteral("C"), fromQDate(from), fromQDate(to));
}

double pesos(double value) {
    return std::round(value);
}

Generator::Generator(const QSqlDatabase& db, int contracts, uint32_t seed,
                     DemoData::Profile profile)
    : db_(db), contracts_(contracts), seed_(seed), profile_(profile), rng_(seed) {}

Generator::~Generator() = default;

TableWriter& Generator::w(const char* table) {
    static const std::map<QString, QStringList> columns = {
        {"nm_preno",
         {"cod_empr", "nro_regi", "cod_empl", "nro_cont", "tip_nomi", "cod_conc", "num_dias",
          "fec_acum", "fec_fina", "val_acum", "can_acum", "act_esta", "obs_erva"}},
        {"nm_cesan",
         {"cod_empr", "rmt_cesa", "cod_empl", "nro_cont", "sec_empl", "per_liqu", "nro_reso",
          "fec_reso", "fec_desd", "fec_hast", "dia_trab", "dia_notr", "fec_cesa", "fec_inte",
          "sue_basi", "sal_vari", "bas_liqu", "val_cesa", "val_inte", "por_inte", "val_pces",
          "val_pint", "val_cuot", "val_tota", "val_paga", "val_sces", "val_sint", "val_sald",
          "tip_cesa", "tip_regi", "nro_auto", "fec_auto", "cod_mces", "cod_enti", "cod_sucu",
          "num_cheq", "act_usua", "act_hora", "act_esta", "cod_terc"}},
        {"nm_prima",
         {"cod_empr", "cod_empl", "nro_cont", "rmt_prim", "tip_lpri", "fec_pago", "fec_desd",
          "fec_hast", "dia_labo", "bas_liqu", "val_prim", "cod_conc"}},
        {"nm_vacac",
         {"cod_empr", "cod_empl", "nro_cont", "rmt_vaca", "fec_pago", "fec_cau1", "fec_cau2",
          "ult_suel", "pro_vari", "dia_vaca", "val_vaca"}},
        {"nm_cuent", {"cod_empr", "cod_empl", "nro_cont", "tip_enti", "nro_cuen", "cod_enti"}},
        {"nm_ausen", {"cod_empr", "cod_empl", "nro_cont", "fec_inic", "fec_fina", "tip_ause"}},
        {"bi_emple", {"cod_empr", "cod_empl", "nom_empl", "ape_empl", "tip_docu"}},
        {"nm_contr",
         {"cod_empr", "cod_empl", "nro_cont", "tip_cont", "cod_cenp", "cod_ccos", "for_pago",
          "cod_tnom", "cod_gpro", "rmt_nive", "sue_basi", "fec_suel", "sue_ante", "reg_cesa",
          "fec_ingr", "tip_sala", "fec_venc", "cod_carg", "fec_deja", "cod_mdej", "cod_arbo",
          "ide_arbo", "cod_niv1", "cod_niv2", "cod_niv3", "cod_niv4", "cod_niv5", "cod_niv6",
          "cod_niv7", "fec_cesa", "ind_acti", "fec_anti", "cod_esca", "con_fij1", "con_fij2",
          "con_fij3", "rot_turn", "sus_patr"}},
    };
    const QString name = QString::fromLatin1(table);
    auto it = writers_.find(name);
    if (it != writers_.end())
        return *it->second;
    QString source = name == QLatin1String("nm_acumu") ? QStringLiteral("nm_preno") : name;
    auto c = columns.find(source);
    if (c == columns.end())
        throw EDatabaseError(QStringLiteral("Tabla desconocida: %1").arg(name));
    auto writer = std::make_unique<TableWriter>(db_, name, c->second);
    return *writers_.emplace(name, std::move(writer)).first->second;
}

void Generator::run() {
    planSpecials();
    // Seeds next to each other start the source one draw apart, and the contracts soon read it
    // in step again: the lighter data is nearly the same for every seed. The real shape starts
    // the regular contracts from a point of the source the seed alone picks.
    if (profile_ == DemoData::Profile::Real)
        rng_ = Rng(Rng(seed_).next());
    for (int i = static_cast<int>(plans_.size()); i < contracts_; ++i)
        planRegular(i);
    writeCatalogues();
    writeEmployees();
    for (const ContractPlan& c : plans_)
        writeContract(c);
    for (auto& [name, writer] : writers_)
        writer->flush();
}

void Generator::writeCatalogues() {
    const int e = DemoData::kCompany;
    QSqlQuery q(db_);
    auto exec = [&](const QString& text, const QVariantList& values) {
        if (!q.prepare(text))
            throw EDatabaseError(q.lastError().text());
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values[i]);
        if (!q.exec())
            throw EDatabaseError(
                QStringLiteral("No se pudo escribir el catálogo: %1").arg(q.lastError().text()));
    };
    exec(QStringLiteral("insert into gn_empre (cod_empr, ini_empr, nom_empr, bmp_repo, nit_empr, "
                        "pai_empr) values (?, ?, ?, ?, ?, ?)"),
         {e, QStringLiteral("ANDINA"),
          QStringLiteral("COMERCIALIZADORA ANDINA DE ALIMENTOS S.A.S."), DemoData::companyLogo(),
          900123456.0, 169});
    exec(QStringLiteral("insert into nm_parco (cod_empr, cod_cscg, cod_salu, cod_pens, cod_vacd, "
                        "cod_pri1, cod_pri2, cod_vacr, cod_cesd, cod_intc, cod_suel, cod_tran, "
                        "cod_cesa) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
         {e, 43, DemoData::kConSalud, DemoData::kConPension, DemoData::kConVacDisfrutadas,
          DemoData::kConPrima, DemoData::kConPrimaExtra, DemoData::kConVacaciones,
          DemoData::kConCesantias, DemoData::kConIntereses, DemoData::kConSueldo,
          DemoData::kConTransporte, DemoData::kConCesantiasAnt});
    auto concepts = [&](const Concept* list, int count) {
        for (int i = 0; i < count; ++i)
            exec(QStringLiteral("insert into nm_conce (cod_empr, cod_conc, tip_conc, nom_conc) "
                                "values (?, ?, ?, ?)"),
                 {e, list[i].code, QString(QLatin1Char(list[i].type)),
                  QString::fromUtf8(list[i].name)});
    };
    concepts(kConcepts, kConceptCount);
    if (profile_ == DemoData::Profile::Real)
        concepts(kMoreConcepts, kMoreConceptCount);
    for (int i = 0; i < kPositionCount; ++i)
        exec(QStringLiteral("insert into bi_cargo (cod_empr, cod_carg, nom_carg) values (?, ?, ?)"),
             {e, QString::fromLatin1(kPositions[i].code), QString::fromUtf8(kPositions[i].name)});
    for (int i = 0; i < kLeavingReasonCount; ++i)
        exec(QStringLiteral("insert into nm_mdeja (cod_empr, cod_mdej, nom_mdej) values (?, ?, ?)"),
             {e, QString::fromLatin1(kLeavingReasons[i].code),
              QString::fromUtf8(kLeavingReasons[i].name)});
    for (int i = 0; i < kLevelCount; ++i) {
        const QString insert = QStringLiteral(
            "insert into gn_nivel (cod_empr, ide_arbo, cod_arbo, num_nive, cod_nive, nom_nive) "
            "values (?, 'BI', 1, ?, ?, ?)");
        exec(insert, {e, 1, kLevels[i].code, QString::fromUtf8(kLevels[i].name)});
        for (int k = 1; k <= 3; ++k)
            exec(insert, {e, 2, kLevels[i].code * 10 + k,
                          QStringLiteral("%1 - SECCION %2")
                              .arg(QString::fromUtf8(kLevels[i].name).left(28))
                              .arg(k)});
    }
    exec(QStringLiteral("insert into nm_pares (cod_empr, cod_pare, nom_pare, dia_toma, num_peri, "
                        "tip_pago, dia_peri) values (?, 1, 'NOMINA MENSUAL', 'C', 12, 'M', 30)"),
         {e});
    exec(QStringLiteral("insert into nm_pares (cod_empr, cod_pare, nom_pare, dia_toma, num_peri, "
                        "tip_pago, dia_peri) values (?, 2, 'NOMINA QUINCENAL', 'C', 24, 'Q', 15)"),
         {e});
    const char* groups[] = {"ADMINISTRATIVOS", "OPERATIVOS", "FUERZA DE VENTAS", "DIRECTIVOS"};
    for (int g = 1; g <= 4; ++g)
        exec(QStringLiteral("insert into nm_gprot (cod_empr, cod_gpro, nom_gpro, cod_pare) "
                            "values (?, ?, ?, ?)"),
             {e, g, QString::fromLatin1(groups[g - 1]), g == 2 ? 2 : 1});
    for (int year = 2018; year <= 2020; ++year) {
        for (int month = 1; month <= 12; ++month) {
            const QDate first(year, month, 1);
            const QString insert = QStringLiteral(
                "insert into nm_perio (cod_empr, cod_pare, fec_desd, fec_hast, ano_peri, "
                "num_peri) values (?, ?, ?, ?, ?, ?)");
            exec(insert, {e, 1, first, first.addMonths(1).addDays(-1), year, month});
            exec(insert, {e, 2, first, QDate(year, month, 15), year, month * 2 - 1});
            exec(insert,
                 {e, 2, QDate(year, month, 16), first.addMonths(1).addDays(-1), year, month * 2});
        }
    }
}

void Generator::writeEmployees() {
    TableWriter& t = w("bi_emple");
    for (size_t i = 0; i < employees_.size(); ++i) {
        const Employee& e = employees_[i];
        t.add({DemoData::kCompany, e.code, e.names, e.surnames, QString(QLatin1Char(e.document))});
    }
    t.flush(); // contracts refer to their employees
}

} // namespace nm::demo

namespace nm::DemoData {

namespace {

std::atomic<int> connectionCounter{0};

class ScopedConnection {
public:
    explicit ScopedConnection(const QString& file)
        : name_(QStringLiteral("nmdulmo-demo-%1").arg(++connectionCounter)) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db.setDatabaseName(file);
        if (!db.open())
            throw EDatabaseError(QStringLiteral("No se pudo crear la base de datos \"%1\": %2")
                                     .arg(file, db.lastError().text()));
        QSqlQuery q(db);
        // A temporary file renamed into place at the end: no journal is needed.
        q.exec(QStringLiteral("pragma journal_mode = off"));
        q.exec(QStringLiteral("pragma synchronous = off"));
    }
    ~ScopedConnection() {
        {
            QSqlDatabase db = QSqlDatabase::database(name_, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name_);
    }
    QSqlDatabase db() const { return QSqlDatabase::database(name_, false); }

private:
    QString name_;
};

template <typename Fill> TableCounts writeAtomically(const QString& path, Fill fill) {
    if (path.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("No se indicó el archivo de base de datos"));
    const QFileInfo target(path);
    const QDir dir = target.absoluteDir();
    if (!dir.exists())
        throw EDatabaseError(QStringLiteral("No existe la carpeta \"%1\"")
                                 .arg(QDir::toNativeSeparators(dir.path())));
    if (target.isDir())
        throw EDatabaseError(QStringLiteral("\"%1\" es una carpeta").arg(path));
    QString tempName;
    {
        QTemporaryFile temp(dir.filePath(QStringLiteral(".%1-XXXXXX.tmp").arg(target.fileName())));
        temp.setAutoRemove(false);
        if (!temp.open())
            throw EDatabaseError(
                QStringLiteral("No se pudo crear un archivo temporal en \"%1\"").arg(dir.path()));
        tempName = temp.fileName();
    }
    try {
        TableCounts counts;
        {
            ScopedConnection connection(tempName);
            QSqlDatabase db = connection.db();
            counts = fill(db);
        }
        QFile::setPermissions(tempName, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                            QFile::ReadOther);
        // rename() replaces the target in one step on POSIX systems.
        if (std::rename(QFile::encodeName(tempName).constData(),
                        QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
            throw EDatabaseError(QStringLiteral("No se pudo escribir \"%1\"").arg(path));
        return counts;
    } catch (...) {
        QFile::remove(tempName);
        throw;
    }
}

template <typename Body> TableCounts inTransaction(QSqlDatabase& db, Body body) {
    if (!db.transaction())
        throw EDatabaseError(
            QStringLiteral("No se pudo iniciar la transacción: %1").arg(db.lastError().text()));
    try {
        createSchema(db);
        body();
        if (!db.commit())
            throw EDatabaseError(
                QStringLiteral("No se pudo confirmar la carga: %1").arg(db.lastError().text()));
    } catch (...) {
        db.rollback();
        throw;
    }
    return countRows(db);
}

void checkContracts(int contracts) {
    if (contracts < kSpecialContracts || contracts > kMaxContracts)
        throw EConvertError(QStringLiteral("El número de contratos debe estar entre %1 y %2")
                                .arg(kSpecialContracts)
                                .arg(kMaxContracts));
}

} // namespace

Profile profileFromName(const QString& name) {
    const QString n = name.trimmed().toLower();
    if (n == QLatin1String("real"))
        return Profile::Real;
    if (n == QLatin1String("ligero") || n == QLatin1String("light"))
        return Profile::Light;
    throw EConvertError(
        QStringLiteral("El perfil de los datos no es válido: \"%1\"; use \"real\" o \"ligero\"")
            .arg(name));
}

QString profileName(Profile profile) {
    return profile == Profile::Real ? QStringLiteral("real") : QStringLiteral("ligero");
}

TableCounts generateInto(QSqlDatabase& db, int contracts, uint32_t seed, Profile profile) {
    checkContracts(contracts);
    return inTransaction(db, [&] { demo::Generator(db, contracts, seed, profile).run(); });
}

TableCounts generate(const QString& path, int contracts, uint32_t seed, Profile profile) {
    checkContracts(contracts);
    return writeAtomically(
        path, [&](QSqlDatabase& db) { return generateInto(db, contracts, seed, profile); });
}

TableCounts createEmptyInto(QSqlDatabase& db) {
    return inTransaction(db, [] {});
}

TableCounts createEmpty(const QString& path) {
    return writeAtomically(path, [](QSqlDatabase& db) { return createEmptyInto(db); });
}

TableCounts countRows(QSqlDatabase& db) {
    TableCounts out;
    QSqlQuery q(db);
    for (const QString& table : schemaTables()) {
        if (!q.exec(QStringLiteral("select count(*) from %1").arg(table)) || !q.next())
            throw EDatabaseError(
                QStringLiteral("No se pudo contar %1: %2").arg(table, q.lastError().text()));
        out.emplace_back(table, q.value(0).toLongLong());
    }
    return out;
}

} // namespace nm::DemoData
