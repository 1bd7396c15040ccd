/*
 * Builds a small payroll report in memory, with its data, its template and the handlers that the
 * template's events call. The employees are the master rows, and a cursor that follows them
 * narrows the shared list of lines to the current employee. The engine works on pointers to these
 * cursors, so they have to live as long as it is used. While it prepares the pages, the handlers
 * pass totals and counts to one another through script variables.
 */
#include "SampleReport.h"

#include "platform/core/Format.h"
#include "platform/core/TDateTime.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

namespace nm::test {

FollowingCursor::FollowingCursor(const ReportCursor& master, QString key, MemoryCursor& all)
    : master_(master), key_(std::move(key)), all_(all) {}

// Collects the record numbers of the lines whose key equals the master's current one. The list is
// not refreshed when the master moves, so this has to be called after each move. Employee 1001
// gets the first three lines and 1002 gets none, so that cursor is at its end at once.
void FollowingCursor::first() {
    rows_.clear();
    pos_ = 0;
    if (master_.eof())
        return;
    const Variant k = master_.fieldValue(key_);
    // Walks the whole shared cursor and leaves it at its end; nobody may count on its position
    // afterwards.
    for (all_.first(); !all_.eof(); all_.next())
        if (all_.fieldValue(key_).sameValue(k))
            rows_.push_back(all_.recordNo());
}

// Answers null past the end, which also protects the access to rows_[pos_]. Otherwise it moves the
// shared cursor to the wanted record, so even this const read changes that cursor's position.
Variant FollowingCursor::fieldValue(const QString& name) const {
    if (eof())
        return Variant::null();
    // MemoryCursor is positioned by walking; the sample is small.
    auto& all = const_cast<MemoryCursor&>(all_);
    all.first();
    // Takes the stored record number as the count of steps from the first row: 0 stays there, 3
    // moves three times.
    for (int i = 0; i < rows_[pos_]; ++i)
        all.next();
    return all.fieldValue(name);
}

namespace {

// Draws the image in code and returns it as PNG bytes, so the sample depends on no picture file.
QByteArray logo() {
    QImage img(160, 96, QImage::Format_RGB32);
    img.fill(QColor(30, 80, 160));
    QPainter p(&img);
    p.fillRect(20, 20, 120, 56, Qt::white);
    p.fillRect(40, 36, 80, 24, QColor(200, 40, 40));
    // The painter must let go of the image before it is saved.
    p.end();
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return png;
}

} // namespace

// The path is fixed at build time by a macro, which has to be defined as a string literal.
QString SampleReport::templatePath() {
    return QStringLiteral(NM_REPORT_SAMPLE_XML);
}

// Fills the cursors first, then joins them to the engine, and last binds the events.
SampleReport::SampleReport() {
    company.setFields({"NOM_EMPR", "NIT_EMPR", "BMP_REPO"});
    company.addRow({Variant("COMPAÑÍA DE PRUEBAS ÁRBOL S.A.S."), Variant("900.123.456-7"),
                    Variant::fromBlob(logo())});
    // Row values follow this order of names. The four employees differ on purpose: with and
    // without an end date, with null, zero or real amounts, and with different contract types.
    employees.setFields({"COD_EMPL", "NOM_EMPL", "TIP_CONT", "FEC_INGR", "FEC_VENC", "SUE_BASI",
                         "DIA_TRAB", "SUM_PCES", "VAL_PCES", "PRIMA"});
    employees.addRow({Variant(1001.0), Variant("PEÑA NÚÑEZ, JOSÉ"), Variant("F"),
                      Variant::fromDate(EncodeDate(2020, 2, 3)),
                      Variant::fromDate(EncodeDate(2024, 2, 2)), Variant(1300000.0),
                      Variant(int32_t(1440)), Variant(500000.0), Variant(125000.5),
                      Variant(650000.0)});
    // This employee has no lines and a zero PRIMA, so the detail is empty and the Child2 handler
    // hides its band.
    employees.addRow({Variant(1002.0), Variant("SIN LÍNEAS, ANA"), Variant("I"),
                      Variant::fromDate(EncodeDate(2021, 5, 1)), Variant::null(), Variant(900000.0),
                      Variant(int32_t(700)), Variant::null(), Variant::null(), Variant(0.0)});
    // Contract type "X" matches no case in the GroupHeader1 handler, so its text stays blank.
    employees.addRow({Variant(1003.0), Variant("MUÑOZ GÓMEZ, MARÍA ÁNGELES"), Variant("X"),
                      Variant::fromDate(EncodeDate(2019, 7, 15)), Variant::null(),
                      Variant(2450000.75), Variant(int32_t(1800)), Variant(0.0), Variant(0.0),
                      Variant(1200000.0)});
    employees.addRow({Variant(1004.0), Variant("SÁNCHEZ, ÑANDÚ"), Variant("S"),
                      Variant::fromDate(EncodeDate(2022, 1, 10)),
                      Variant::fromDate(EncodeDate(2023, 1, 9)), Variant(1160000.0),
                      Variant(int32_t(360)), Variant::null(), Variant::null(), Variant(0.0)});

    allLines.setFields({"COD_EMPL", "COD_CONC", "NOM_CONC", "CAN_ACUM", "TIP_CONC", "VAL_ACUM"});
    auto line = [&](double emp, int conc, const char* name, double qty, const char* type,
                    double value) {
        allLines.addRow({Variant(emp), Variant(int32_t(conc)), Variant(name), Variant(qty),
                         Variant(type), Variant(value)});
    };
    line(1001, 1, "SUELDO BÁSICO", 30, "I", 1300000);
    line(1001, 120, "AUXILIO DE TRANSPORTE", 30, "I", 140606);
    line(1001, 700, "APORTE SALUD EMPLEADO", 1, "D", 52000);
    // A long description grows its line and, with the lines before it, pushes it to the next page.
    for (int i = 0; i < 28; ++i)
        line(1003, 10 + i, "HORAS EXTRA DIURNAS", i + 1, "I", 10000.0 * (i + 1));
    QString longText;
    for (int i = 1; i <= 14; ++i)
        longText += QStringLiteral("Tramo %1 de la descripción extensa con acentos y eñes: "
                                   "cesantías, vacaciones, bonificación. ")
                        .arg(i);
    // The empty TIP_CONC is not "I", so the detail handler counts these 75000 as a deduction.
    allLines.addRow({Variant(1003.0), Variant(int32_t(999)), Variant(longText), Variant(1.0),
                     Variant(""), Variant(75000.0)});
    line(1004, 1, "SUELDO BÁSICO", 10, "I", 386667);
    line(1004, 701, "APORTE PENSIÓN EMPLEADO", 1, "D", 15467);

    // Created once both cursors exist. The engine receives a plain pointer to it, and ownership
    // stays in lines.
    lines = std::make_unique<FollowingCursor>(employees, QStringLiteral("COD_EMPL"), allLines);

    engine.loadTemplate(templatePath());
    engine.setDataset("QryGnEmpre", &company);
    engine.setDataset("QryEmpleado", &employees);
    engine.setDataset("QryPrenoIngYEgr", lines.get());
    // Fixes the report's date and time at 15 March 2024, 14:30:05, so that each run prints the
    // same.
    engine.setFixedClock(EncodeDate(2024, 3, 15) + EncodeTime(14, 30, 5));
    // Captures this and reads user and registros when a value is asked for, so a change made
    // before preparing takes effect. Returning true means that the name was answered.
    engine.setValueCallback([this](const QString& name, Variant& value) {
        if (name == u"gStCodUsua") {
            value = Variant(user);
            return true;
        }
        if (name == u"gTRegistros") {
            value = Variant(int32_t(registros));
            return true;
        }
        // Both names give the PRIMA of the employee the cursor is on: 650000 for 1001 and 0 for
        // 1002.
        if (name == u"gDoVaLiquiC" || name == u"gBoImpPrima") {
            value = employees.fieldValue("PRIMA");
            return true;
        }
        return false; // gStNomProg and the rest stay unanswered
    });

    // Sets the counters that the handlers below read and add to, so they exist before the first
    // group.
    engine.bindEvent("Page1OnBeforePrint", [](ReportScript& s) {
        s.var("gImpreso") = Variant(0);
        s.var("gDevengados") = Variant(0.0);
        s.var("gDeducciones") = Variant(0.0);
    });
    engine.bindEvent("GroupHeader1OnBeforePrint", [](ReportScript& s) {
        const QString t = VarToStr(s.value("<QryEmpleado.\"tip_cont\">"));
        s.setText("MmoTipoC", t == u"F"   ? QStringLiteral("Fijo")
                              : t == u"I" ? QStringLiteral("Indefinido")
                              : t == u"S" ? QStringLiteral("Sena")
                                          : QString());
    });
    // Counts the employee headers printed so far; the Child1 handler uses it to know whether more
    // follow.
    engine.bindEvent("GroupHeader1OnAfterPrint", [](ReportScript& s) {
        s.var("gImpreso") = Variant(s.var("gImpreso").toInt() + 1);
    });
    engine.bindEvent("Child2OnBeforePrint", [](ReportScript& s) {
        s.setVisible("MmoVaLiquiP", s.value("<gDoVaLiquiC>").toDouble() != 0);
        s.setVisible("Child2", s.value("<gBoImpPrima>").toDouble() != 0);
    });
    // Puts the amount in one of the two columns, blanks the other, and adds it to the matching
    // total for the group's footer.
    engine.bindEvent("DetailData1OnBeforePrint", [](ReportScript& s) {
        const double v = s.value("<QryPrenoIngYEgr.\"VAL_ACUM\">").toDouble();
        const QString text = FormatFloat("#,##0.00", v);
        if (VarToStr(s.value("<QryPrenoIngYEgr.\"TIP_CONC\">")) == u"I") {
            s.setText("MmoDevengo", text);
            s.setText("MmoDeduc", QString());
            s.var("gDevengados") = Variant(s.var("gDevengados").toDouble() + v);
        } else {
            s.setText("MmoDeduc", text);
            s.setText("MmoDevengo", QString());
            s.var("gDeducciones") = Variant(s.var("gDeducciones").toDouble() + v);
        }
    });
    // Prints the totals and then clears them, or the next employee would start with this one's.
    // For 1001 they are 1440606 earned and 52000 deducted, so the net is 1388606.
    engine.bindEvent("GroupFooter1OnBeforePrint", [](ReportScript& s) {
        const double dev = s.var("gDevengados").toDouble(), ded = s.var("gDeducciones").toDouble();
        s.setText("MmoTDev", FormatFloat("$ #,##0.00", dev));
        s.setText("MmoTDed", FormatFloat("$ #,##0.00", ded));
        s.setText("MmoPagoNeto", FormatFloat("$ #,##0.00", dev - ded));
        s.var("gDevengados") = Variant(0.0);
        s.var("gDeducciones") = Variant(0.0);
    });
    engine.bindEvent("Child1OnAfterPrint", [](ReportScript& s) {
        // Starts a page only while employees remain. With gTRegistros at 4, the first three give a
        // new page and the fourth does not, so no empty page ends the report.
        if (s.value("<gTRegistros>").toInt() > s.var("gImpreso").toInt())
            s.newPage();
    });
}

} // namespace nm::test
