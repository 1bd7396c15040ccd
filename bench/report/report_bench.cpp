// Prepares and exports reports of the settlement's density (about 70 printed objects a page, one
// employee block a page) at 1,000 and 10,000 pages: pages per second of the preparation and of
// each export, peak memory, bytes per page, and the per-page cost ratio of the two sizes. Every
// step starts from cold caches, after a warm-up run of the whole; an export counts the fastest of
// three runs. `--escritores N` sets the PDF writers side by side on N streamed pages instead.
#include "bench/report/PdfWriters.h"
#include "platform/core/Exception.h"
#include "platform/core/TDateTime.h"
#include "platform/report/MemoryCursor.h"
#include "platform/report/PdfExporter.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/RtfExporter.h"
#include "platform/report/TemplateLoader.h"
#include "platform/report/XlsxExporter.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <malloc.h>
#include <sys/resource.h>

using namespace nm;

namespace {

// Lines of the current employee: three per employee, made up from its record number.
class Lines : public ReportCursor {
public:
    explicit Lines(const ReportCursor& master) : master_(master) {}
    void first() override { pos_ = 0; }
    void next() override { ++pos_; }
    bool eof() const override { return pos_ >= 3; }
    int recordCount() const override { return 3; }
    int recordNo() const override { return master_.recordNo() * 3 + pos_; }
    bool hasField(const QString&) const override { return true; }
    Variant fieldValue(const QString& name) const override {
        const int r = recordNo();
        if (name == u"COD_CONC")
            return Variant(int32_t(100 + pos_));
        if (name == u"NOM_CONC")
            return Variant(pos_ == 0   ? "SUELDO BÁSICO"
                           : pos_ == 1 ? "AUXILIO DE TRANSPORTE"
                                       : "APORTE SALUD EMPLEADO");
        if (name == u"CAN_ACUM")
            return Variant(double(30 - pos_));
        return Variant(1000.0 * (r % 977) + 0.25 * pos_);
    }

private:
    const ReportCursor& master_;
    int pos_ = 0;
};

QString memo(const char* name, double x, double y, double w, const QString& text,
             const char* extra = "") {
    return QStringLiteral("<memo name='%1' x='%2' y='%3' w='%4' h='4.5' %5>%6</memo>")
        .arg(QLatin1String(name))
        .arg(x)
        .arg(y)
        .arg(w)
        .arg(QLatin1String(extra), text.toHtmlEscaped());
}

QByteArray benchTemplate() {
    QString header =
        "<picture name='Logo' x='0' y='0' w='40' h='24' dataset='E' "
        "field='LOGO' centered='true' opaque='true'/>" +
        memo("Emp", 40, 0, 120, "[E.\"NOM_EMPR\"]", "bold='true' size='10'") +
        memo("Nit", 110, 5, 50, "NIT: [E.\"NIT\"]", "bold='true'") +
        memo("Tit", 40, 10, 120, "LIQUIDACIÓN FINAL DE CONTRATO", "bold='true' align='center'") +
        memo("Pag", 170, 2, 25, "Página: [PAGE#]", "size='6'") +
        memo("Fec", 170, 6, 25, "Fecha: [DATE]", "size='6'") +
        memo("Hor", 170, 10, 25, "Hora: [TIME]", "size='6'");
    QString group;
    const char* labels[] = {"Nombre del Trabajador :",
                            "Clase de Contrato :",
                            "Fecha de Ingreso :",
                            "Fecha de Retiro :",
                            "Sueldo Mes :",
                            "Cuenta Bancaria :",
                            "Días en la Empresa :",
                            "Cargo :"};
    for (int i = 0; i < 8; ++i) {
        group += memo("L", 2.9 + (i / 4) * 95, 2 + (i % 4) * 5, 32, QString::fromUtf8(labels[i]));
        group += memo("V", 34.9 + (i / 4) * 95, 2 + (i % 4) * 5, 55,
                      i == 0   ? QStringLiteral("[M.\"NOMBRE\"]")
                      : i == 4 ? QStringLiteral("[M.\"SUELDO\"]")
                      : i == 2 ? QStringLiteral("[M.\"INGRESO\"]")
                               : QStringLiteral("[M.\"COD\"]"),
                      i == 4   ? "format='number:%2.2n' align='right'"
                      : i == 2 ? "format='date:dd/mm/yyyy'"
                               : "");
    }
    QString child2;
    for (int i = 0; i < 10; ++i)
        child2 += memo("C", i * 19.5, 0, 19.5, i % 2 ? "[M.\"SUELDO\"]" : "Prima",
                       i % 2 ? "format='number:%2.2m' align='right'" : "");
    QString titles;
    for (int i = 0; i < 5; ++i)
        titles += memo("T", i * 39, 0, 39, "Título", "bold='true' frame='TB'");
    QString detail =
        memo("D1", 0, 0, 19, "[L.\"COD_CONC\"]", "align='right'") +
        memo("D2", 21, 0, 84, "[L.\"NOM_CONC\"]", "grows='true'") +
        memo("D3", 105, 0, 20, "[L.\"CAN_ACUM\"]", "align='right'") +
        memo("D4", 125, 0, 35, "[L.\"VAL_ACUM\"]", "format='number:%2.2n' align='right'") +
        memo("D5", 160, 0, 35, "[L.\"VAL_ACUM\"]", "format='number:%2.2n' align='right'");
    QString footer;
    for (int i = 0; i < 6; ++i)
        footer += memo("F", 100 + (i % 3) * 32, 1 + (i / 3) * 6, 32,
                       i % 2 ? "$ 1.234.567,89" : "Total", "bold='true' align='right'");
    QString signatures;
    for (int i = 0; i < 6; ++i)
        signatures += "<line name='S' x='" + QString::number(10 + (i % 2) * 100) + "' y='" +
                      QString::number(9 + (i / 2) * 15) + "' w='70' h='0'/>" +
                      memo("S", 10 + (i % 2) * 100, 9.5 + (i / 2) * 15, 70, "Firma");
    QString xml =
        "<report name='banco'><datasets><dataset name='E'/><dataset name='M'/>"
        "<dataset name='L'/></datasets><bands>"
        "<band name='PH' kind='pageHeader' height='26'>" +
        header +
        "</band>"
        "<band name='MD' kind='masterData' height='4' dataset='M'/>"
        "<band name='GH1' kind='groupHeader' height='24' condition='M.\"COD\"' "
        "startNewPage='true' child='C2'><memo name='Box' x='0' y='0' w='195.9' h='23' "
        "frame='LTRB'/>" +
        group +
        "</band>"
        "<band name='C2' kind='child' height='6'>" +
        child2 +
        "</band>"
        "<band name='GH2' kind='groupHeader' height='6' condition='M.\"COD\"'>" +
        titles +
        "</band>"
        "<band name='DD' kind='detailData' height='5' grows='true' dataset='L' master='MD'>" +
        detail +
        "</band>"
        "<band name='GF1' kind='groupFooter' height='14' group='GH1' child='C1'>" +
        footer +
        "</band>"
        "<band name='C1' kind='child' height='44'>" +
        signatures +
        "</band>"
        "<band name='PF' kind='pageFooter' height='4'>" +
        memo("P1", 0, 0, 100, "Velnar: [gStNomProg]", "size='6'") + "</band></bands></report>";
    return xml.toUtf8();
}

long statusKb(const char* key) {
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').front().toLong();
    return -1;
}

long peakKb() {
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toLong();
    return -1;
}

void resetPeak() {
    QFile f("/proc/self/clear_refs");
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

struct Run {
    double preparePerPage = 0, pdfPerPage = 0, xlsxPerPage = 0, rtfPerPage = 0;
};

// Each step runs this many times and counts its fastest run, so that a stall of this loaded
// machine in one run does not decide a ratio.
constexpr int kRepeats = 3;

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Evicts the processor's caches (by touching twice their size), so that each run starts as cold
// as a single export would: a small report left in cache by the step before would otherwise run
// warm while a large one cannot.
volatile long evictionSum = 0; // a volatile store keeps the touching loop

void evictCaches() {
    std::vector<char> junk(64 << 20, 1); // given back before the step, so peaks leave it out
    long sum = 0;
    for (size_t i = 0; i < junk.size(); i += 64)
        sum += junk[i];
    evictionSum = sum;
}

// Runs a step and prints its figures (unless quiet); an export first removes its file, so that
// every run writes a new file rather than replacing the previous run's one. The peak is the
// first run's, which is the one a single run has.
double timed(const char* what, int pages, bool quiet, const std::function<void()>& step,
             const QString& file = {}, int repeats = kRepeats) {
    double best = 0, bestCpu = 0;
    long peak = 0;
    for (int i = 0; i < (quiet ? 1 : repeats); ++i) {
        if (!file.isEmpty())
            QFile::remove(file);
        evictCaches();
        resetPeak();
        const double cpu = cpuSeconds();
        QElapsedTimer t;
        t.start();
        step();
        const double s = t.nsecsElapsed() / 1e9;
        if (i == 0 || s < best) {
            best = s;
            bestCpu = cpuSeconds() - cpu;
        }
        if (i == 0)
            peak = peakKb();
    }
    if (quiet)
        return best / pages;
    const double bytes = file.isEmpty() ? 0.0 : double(QFileInfo(file).size()) / pages;
    std::printf("  %-12s %8.2f s (cpu %6.2f s) %8.0f páginas/s  pico %5ld MB  %7.0f bytes/página\n",
                what, best, bestCpu, pages / best, peak / 1024, bytes);
    std::fflush(stdout);
    return best / pages;
}

// The bench report over `pages` employees, one page each.
struct BenchReport {
    MemoryCursor company{{"NOM_EMPR", "NIT", "LOGO"}};
    MemoryCursor employees{{"COD", "NOMBRE", "SUELDO", "INGRESO"}};
    Lines lines{employees};
    ReportEngine engine{TemplateLoader::loadXml(benchTemplate())};

    explicit BenchReport(int pages) {
        QImage logo(160, 96, QImage::Format_RGB32);
        logo.fill(QColor(30, 80, 160));
        QByteArray png;
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        logo.save(&buf, "PNG");
        company.addRow({Variant("COMPAÑÍA DE PRUEBAS S.A.S."), Variant("900.123.456-7"),
                        Variant::fromBlob(png)});
        for (int i = 0; i < pages; ++i)
            employees.addRow({Variant(double(1000 + i)),
                              Variant(QStringLiteral("EMPLEADO %1 PEÑA NÚÑEZ").arg(i)),
                              Variant(1000000.0 + i),
                              Variant::fromDate(EncodeDate(2020, 1, 1) + i % 900)});
        engine.setDataset("E", &company);
        engine.setDataset("M", &employees);
        engine.setDataset("L", &lines);
    }
};

// The PDF writers side by side on the same pages, each fed while the pages are prepared (none
// kept): wall and processor time of preparation and writing together, the peak memory above the
// process's before the run, the file's size.
void compareWriters(int pages, const QDir& dir, const QString& only) {
    std::printf("%d páginas preparadas y escritas en PDF (sin guardar las páginas):\n", pages);
    struct Writer {
        const char* name;
        std::function<std::unique_ptr<PageSink>(const QString&)> make;
    };
    const Writer writers[] = {
        {"ninguno", nullptr},
        {"cairo", [](const QString& p) { return std::make_unique<PdfSink>(p); }},
        {"libharu", &bench::haruPdfSink},
        {"QPdfWriter", &bench::qtPdfSink},
    };
    for (const Writer& w : writers) {
        if (!only.isEmpty() && only != QLatin1String(w.name))
            continue;
        BenchReport data(pages);
        const QString file = dir.filePath(QStringLiteral("w-%1.pdf").arg(QLatin1String(w.name)));
        QFile::remove(file);
        std::unique_ptr<PageSink> sink = w.make ? w.make(file) : nullptr;
        std::vector<PageSink*> sinks;
        if (sink)
            sinks.push_back(sink.get());
        malloc_trim(0);
        evictCaches();
        resetPeak();
        const long before = statusKb("VmRSS:");
        const double cpu = cpuSeconds();
        QElapsedTimer t;
        t.start();
        data.engine.prepare(sinks, false);
        const double s = t.nsecsElapsed() / 1e9;
        const double c = cpuSeconds() - cpu;
        const long peak = peakKb() - before;
        const double bytes = w.make ? double(QFileInfo(file).size()) : 0.0;
        std::printf("  %-11s %7.2f s (cpu %6.2f s) %7.0f páginas/s  pico +%5ld MB  %7.0f "
                    "bytes/página\n",
                    w.name, s, c, pages / s, peak / 1024, bytes / pages);
        std::fflush(stdout);
    }
}

// quiet: a warm-up run, which prints nothing.
Run runOnce(int pages, const QDir& dir, bool quiet = false) {
    BenchReport data(pages);
    ReportEngine& engine = data.engine;

    if (!quiet)
        std::printf("%d páginas (exportaciones: la mejor de %d)\n", pages, kRepeats);
    Run r;
    PreparedReport report;
    const long before = statusKb("VmRSS:");
    // Prepared once: the report is the one exported, and a repeat would leave the heap (and so
    // the exports and the memory figures) unlike a single preparation's.
    r.preparePerPage = timed(
        "preparar", pages, quiet, [&] { report = engine.prepare(); }, {}, 1);
    size_t objects = 0;
    for (const auto& p : report.pages)
        objects += p.objects.size();
    if (!quiet)
        std::printf("  %d páginas, %.1f objetos/página; en memoria %.0f bytes/página (%.0f por "
                    "estimación)\n",
                    report.pageCount(), double(objects) / report.pageCount(),
                    (statusKb("VmRSS:") - before) * 1024.0 / report.pageCount(),
                    double(report.approximateBytes()) / report.pageCount());
    const QString pdf = dir.filePath("b.pdf"), xlsx = dir.filePath("b.xlsx"),
                  rtf = dir.filePath("b.rtf");
    r.pdfPerPage = timed(
        "PDF", pages, quiet, [&] { PdfExporter::exportTo(report, pdf); }, pdf);
    r.xlsxPerPage = timed(
        "XLSX", pages, quiet, [&] { XlsxExporter::exportTo(report, xlsx); }, xlsx);
    r.rtfPerPage = timed(
        "RTF", pages, quiet, [&] { RtfExporter::exportTo(report, rtf); }, rtf);
    return r;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    if (argc > 2 && qstrcmp(argv[1], "--escritores") == 0) {
        // report_bench --escritores PÁGINAS [ESCRITOR]: one writer alone, for a profile.
        QTemporaryDir temp;
        try {
            compareWriters(atoi(argv[2]), QDir(temp.path()),
                           argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString());
        } catch (const Exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
        return 0;
    }
    const int large = argc > 1 ? atoi(argv[1]) : 10000;
    // A folder given after the page count keeps the exported files for a look.
    QTemporaryDir temp;
    const QDir dir(argc > 2 ? QString::fromLocal8Bit(argv[2]) : temp.path());
    try {
        // One-off costs of the process (font registration, first use of each library, the heap's
        // first growth) go to a warm-up, not to the small run alone.
        runOnce(20, dir, true);
        Run small = runOnce(large / 10, dir);
        Run big = runOnce(large, dir);
        std::printf("coste de %d frente a %d páginas:\n", large, large / 10);
        auto ratio = [&](const char* what, double a, double b) {
            std::printf("  %-10s %.2fx por página, %.1fx en total\n", what, b / a, 10 * b / a);
        };
        ratio("preparar", small.preparePerPage, big.preparePerPage);
        ratio("PDF", small.pdfPerPage, big.pdfPerPage);
        ratio("XLSX", small.xlsxPerPage, big.xlsxPerPage);
        ratio("RTF", small.rtfPerPage, big.rtfPerPage);
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
