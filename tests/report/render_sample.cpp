// Renders the tests' sample report to sample.pdf (and .xlsx, .rtf, .json) in the folder given,
// then to one PNG per page through pdftoppm, so that a person can look at the layout.
#include "SampleReport.h"

#include "platform/core/Exception.h"
#include "platform/report/PainterRenderer.h"
#include "platform/report/PdfExporter.h"
#include "platform/report/RtfExporter.h"
#include "platform/report/XlsxExporter.h"

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <cstdio>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(dir);
    try {
        nm::test::SampleReport sample;
        nm::PreparedReport r = sample.engine.prepare();
        nm::PdfExporter::exportTo(r, dir + "/sample.pdf");
        nm::XlsxExporter::exportTo(r, dir + "/sample.xlsx");
        nm::RtfExporter::exportTo(r, dir + "/sample.rtf");
        r.save(dir + "/sample.json");
        // The same pages through QPainter (preview and printer), to compare with the PDF's.
        for (int p = 0; p < r.pageCount(); ++p)
            nm::PainterRenderer::pageImage(r, p, 100).save(
                QStringLiteral("%1/painter-%2.png").arg(dir).arg(p + 1));
        int rc = QProcess::execute("pdftoppm",
                                   {"-png", "-r", "100", dir + "/sample.pdf", dir + "/sample"});
        std::printf("%d páginas: %s/sample.pdf, sample-*.png%s\n", r.pageCount(), qPrintable(dir),
                    rc == 0 ? "" : " (pdftoppm no disponible)");
        return rc == 0 ? 0 : 2;
    } catch (const nm::Exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
