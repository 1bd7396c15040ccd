// The form's run against the command line's on the same data: the working-set build with the
// progress window the form shows, beside the same build with no window (what nmdulmo report
// does), and the preparation that follows. Figures side by side, never a pass or fail.
//
//   bench_forma [CONTRATOS=10000]

#include "data/DNmDulmo.h"
#include "data/Progreso.h"
#include "demo/DemoData.h"
#include "forms/UNmDulmo.h"
#include "forms/Uprogres.h"
#include "host/Sesion.h"
#include "platform/db/TClientDataSet.h"
#include "platform/report/PreparedReport.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageSinks.h"
#include "server/SqlAppServer.h"
#include "suite/ConsultaPorEjemplo.h"
#include "suite/TVNDBQbe.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <optional>

using namespace nm;

namespace {

class Silencioso : public Progreso {
public:
    void Inicializar(int) override {}
    void Siguiente(const QString&) override {}
    bool gBoCancel() const override { return false; }
    void Finalizar() override {}
};

// Times the first loop between Inicializar and Finalizar of the progresses it wraps: the run
// shows one for the working set and then one for the preparation.
class Cronometro : public Progreso {
public:
    Cronometro(std::unique_ptr<Progreso> p, double& segundos) : p_(std::move(p)), s_(segundos) {}
    void Inicializar(int n) override {
        t_.start();
        p_->Inicializar(n);
    }
    void Siguiente(const QString& m) override { p_->Siguiente(m); }
    bool gBoCancel() const override { return p_->gBoCancel(); }
    void Finalizar() override {
        p_->Finalizar();
        // The working set's loop comes first; the preparation's, which follows, is not its.
        if (s_ == 0)
            s_ = t_.nsecsElapsed() / 1e9;
    }

private:
    std::unique_ptr<Progreso> p_;
    double& s_;
    QElapsedTimer t_;
};

struct Medida {
    double conjunto = 0, preparacion = 0;
    int paginas = 0;
};

Medida correr(const QString& db, bool ventana) {
    RecordingMessageSink sink;
    Application().setMessageSink(&sink);
    ArgumentosSesion a;
    a.protocolo = QStringLiteral("SQLITE");
    a.alias = db;
    a.usuario = QStringLiteral("ADMIN");
    a.empresa = QStringLiteral("1");
    IniciarSesion(0, a);
    TFrmNmDulmo& forma = *formaSesion();
    forma.show();
    forma.VNDBQbe1->setPedirCondiciones([](TVNDBQbe&) {
        return std::optional<std::vector<CondicionQbe>>(std::vector<CondicionQbe>{
            {QStringLiteral("cod_empl"), QbeOperador::Mayor, QStringLiteral("0")}});
    });
    forma.VNDBQbe1->Ejecutar();
    forma.EdtFecCesan->setText(QStringLiteral("01/01/2019"));
    forma.EdtFecFinal->setText(QStringLiteral("31/12/2019"));

    Medida m;
    // The form shows the same window for the working set and for the preparation.
    forma.alCrearProgreso = [&]() -> std::unique_ptr<Progreso> {
        std::unique_ptr<Progreso> p;
        if (ventana)
            p = std::make_unique<TFrmProgress>();
        else
            p = std::make_unique<Silencioso>();
        return std::make_unique<Cronometro>(std::move(p), m.conjunto);
    };
    QElapsedTimer total;
    forma.alMostrarReporte = [&](PreparedReport& r, const QString& nombre) {
        if (nombre == u"frxReport3") {
            m.paginas = r.pageCount();
            m.preparacion = total.nsecsElapsed() / 1e9 - m.conjunto;
        }
    };
    total.start();
    forma.BitBtnProceso();
    TerminarSesion();
    Application().setMessageSink(nullptr);
    return m;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    registerSqlAppServer();
    const int contratos = argc > 1 ? std::atoi(argv[1]) : 10000;
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("demo.sqlite"));
    DemoData::generate(db, contratos);

    const Medida cli = correr(db, false);
    const Medida forma = correr(db, true);
    std::printf("%d contratos, %d páginas\n", contratos, forma.paginas);
    std::printf("%-34s %12s %12s %8s\n", "", "sin ventana", "ventana", "razón");
    std::printf("%-34s %11.2fs %11.2fs %7.2fx\n", "conjunto de trabajo", cli.conjunto,
                forma.conjunto, forma.conjunto / cli.conjunto);
    std::printf("%-34s %11.2fs %11.2fs %7.2fx\n", "preparación (con el aviso de errores)",
                cli.preparacion, forma.preparacion, forma.preparacion / cli.preparacion);
    return 0;
}
