// The settlement's "Datos" sheet, as a spreadsheet reader finds it after `nmdulmo report`: every
// contract's concept lines add up to its totals row, and the totals row holds what the report
// prints (read from the run's JSON), so the object names in HojaDatos.cpp match liquidacion.xml.

#include "demo/DemoData.h"
#include "tests/support/Programa.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

#ifdef NMDULMO_BIN

// Takes the workbook as argv[1] and the JSON as argv[2]. The key is (Memo21, Memo23), so both must
// come before the three totals objects in page order; a key printed twice would gather six figures
// and count as wrong. "$ 1.234,50" loses "$ " and the dots, then the comma becomes a point:
// 1234.5. Totals must equal the printed figures exactly, while summed lines may differ by 0.005. A
// key with no totals row is already wrong at the first test, so totals[k] is not reached for it.
const char* const kCompare = R"(
import json, sys, openpyxl
report = json.load(open(sys.argv[2]))
printed, key = {}, None
for page in report['pages']:
    for o in page['objects']:
        name = o.get('name')
        if name in ('Memo21', 'Memo23'):
            key = (key or ('', ''))
            key = (o['text'].strip(), key[1]) if name == 'Memo21' else (key[0], o['text'].strip())
        if name in ('MmoTDev', 'MmoTDed', 'MmoPagoNeto'):
            text = o['text'].replace('$ ', '').replace('.', '').replace(',', '.')
            printed.setdefault(key, []).append(float(text))
ws = openpyxl.load_workbook(sys.argv[1])['Datos']
lines, totals = {}, {}
for r in ws.iter_rows(min_row=2, values_only=True):
    key = ('%d' % r[0], r[1])
    if r[3] == 'Concepto':
        s = lines.setdefault(key, [0.0, 0.0])
        s[0] += r[7] or 0
        s[1] += r[8] or 0
    else:
        totals[key] = list(r[7:10])
wrong = [k for k in printed
         if totals.get(k) != printed[k]
         or any(abs(a - b) > 0.005 for a, b in zip(lines.get(k, [0, 0]), totals[k][:2]))]
print(len(printed), len(totals), sum(1 for _ in lines), len(wrong))
)";

TEST(HojaDatos, EveryContractsLinesAddUpToTheTotalsItPrints) {
    const QString py = QStringLiteral("/usr/bin/python3");
    // Probed first, so that a machine without the module skips here, before the demo data is
    // built, instead of failing at the comparison.
    if (nm::test::ejecutar(py, {QStringLiteral("-c"), QStringLiteral("import openpyxl")}).codigo !=
        0)
        GTEST_SKIP() << "python3-openpyxl is not installed";
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("demo.sqlite"));
    nm::DemoData::generate(db, 40);
    const QString out = dir.filePath(QStringLiteral("salida"));
    // One run writes both formats, so the sheet and the JSON describe the same settlement.
    const auto run = nm::test::ejecutar(
        QStringLiteral(NMDULMO_BIN),
        {QStringLiteral("report"), QStringLiteral("--db"), db, QStringLiteral("--empresa"),
         QStringLiteral("1"), QStringLiteral("--desde"), QStringLiteral("01/01/2019"),
         QStringLiteral("--hasta"), QStringLiteral("31/12/2019"), QStringLiteral("--out"), out,
         QStringLiteral("--formatos"), QStringLiteral("xlsx,json")},
        120000);
    ASSERT_EQ(run.codigo, 0) << run.err.toStdString();
    const auto r = nm::test::ejecutar(py,
                                      {QStringLiteral("-c"), QString::fromUtf8(kCompare),
                                       QDir(out).filePath(QStringLiteral("liquidacion.xlsx")),
                                       QDir(out).filePath(QStringLiteral("liquidacion.json"))},
                                      120000);
    ASSERT_EQ(r.codigo, 0) << r.err.toStdString();
    const QStringList n = r.out.trimmed().split(u' ');
    // Stops before n[3] is read if the script printed anything but its four counts.
    ASSERT_EQ(n.size(), 4) << r.out.toStdString();
    // With nothing printed the script would find nothing wrong, so this floor keeps an empty
    // report from passing.
    EXPECT_GT(n[0].toInt(), 20); // contracts printed
    // The script's check walks the printed contracts only; this catches totals rows for contracts
    // that were not printed.
    EXPECT_EQ(n[1], n[0]);       // one totals row each
    EXPECT_GT(n[2].toInt(), 20); // contracts with concept lines
    EXPECT_EQ(n[3].toInt(), 0);  // none differs
}

#endif

} // namespace
