// The form's run while the settlement is prepared: the progress window counts the pages, Cancel
// stops the preparation and nothing is shown.
#include "data/DNmDulmo.h"
#include "forms/Uprogres.h"
#include "platform/db/TClientDataSet.h"
#include "platform/report/PreparedReport.h"
#include "tests/forms/Fixture.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>

using namespace nm;
using nm::prueba::FormaDemo;

namespace {

// What a progress window showed, kept past its end.
struct Visto {
    QStringList mensajes;
    QString ultimo;
    int maximo = 0;
    bool cursorEspera = false;
};

// The progress window that cancels once the preparation has counted `cancelarEn` pages.
class ProgresoQueCancela : public TFrmProgress {
public:
    ProgresoQueCancela(int cancelarEn, Visto& visto) : cancelarEn_(cancelarEn), visto_(visto) {}
    void Siguiente(const QString& mensaje) override {
        TFrmProgress::Siguiente(mensaje);
        visto_.mensajes << mensaje;
        visto_.cursorEspera =
            visto_.cursorEspera || (QApplication::overrideCursor() &&
                                    QApplication::overrideCursor()->shape() == Qt::BusyCursor);
    }
    bool gBoCancel() const override {
        return cancelarEn_ > 0 &&
               lblSubMensaje->text() == QStringLiteral("Páginas preparadas: %1").arg(cancelarEn_);
    }
    void Finalizar() override {
        visto_.ultimo = lblSubMensaje->text();
        visto_.maximo = ProgressBarMax();
        TFrmProgress::Finalizar();
    }

private:
    int cancelarEn_;
    Visto& visto_;
};

struct Corrida {
    std::vector<Visto> ventanas{4}; // the working set's window, then the preparation's
    int creadas = 0, mostradas = 0, paginas = 0;
};

void correr(TFrmNmDulmo& forma, int cancelarEn, Corrida& c) {
    forma.EdtFecCesan->setText(QStringLiteral("01/01/2019"));
    forma.EdtFecFinal->setText(QStringLiteral("31/12/2019"));
    forma.alCrearProgreso = [&c, cancelarEn]() -> std::unique_ptr<Progreso> {
        return std::make_unique<ProgresoQueCancela>(cancelarEn, c.ventanas.at(c.creadas++));
    };
    forma.alMostrarReporte = [&c](PreparedReport& r, const QString& nombre) {
        if (nombre == u"frxReport3") {
            ++c.mostradas;
            c.paginas = r.pageCount();
        }
    };
    forma.BitBtnProceso();
}

TEST_F(FormaDemo, PreparationShowsThePagesPreparedAndCancelStopsIt) {
    abrir(QStringLiteral("1"), QStringLiteral("SQL a.cod_empl >= 0)"));
    ASSERT_TRUE(sink.entries().empty()) << sink.lastText().toStdString();
    Corrida completa;
    correr(*forma, 0, completa);
    ASSERT_EQ(completa.mostradas, 1);
    ASSERT_EQ(completa.creadas, 2);
    const Visto& preparacion = completa.ventanas[1];
    EXPECT_EQ(preparacion.ultimo, QStringLiteral("Páginas preparadas: %1").arg(completa.paginas));
    EXPECT_GT(completa.paginas, 1);
    EXPECT_EQ(preparacion.maximo, datos->CdsLocal->RecordCount());
    EXPECT_GE(preparacion.mensajes.size(), 2);
    EXPECT_TRUE(preparacion.cursorEspera);
    EXPECT_FALSE(QApplication::overrideCursor());

    Corrida cancelada;
    correr(*forma, 2, cancelada);
    EXPECT_EQ(cancelada.mostradas, 0);
    ASSERT_EQ(cancelada.creadas, 2);
    EXPECT_EQ(cancelada.ventanas[1].ultimo, QStringLiteral("Páginas preparadas: 2"));
    EXPECT_FALSE(QApplication::overrideCursor());
}

} // namespace
