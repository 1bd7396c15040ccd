// The local filter language: compiling, binding the field names and evaluating on a few rows.
#include "fuzz/FuzzSupport.h"
#include "platform/core/Exception.h"
#include "platform/db/FilterExpression.h"

#include <QStringList>

using namespace nm;

namespace {

const QStringList kFields{QStringLiteral("cod_empl"), QStringLiteral("nro_cont"),
                          QStringLiteral("cod_conc"), QStringLiteral("val_acum"),
                          QStringLiteral("nom_conc"), QStringLiteral("fec_acum")};

class Rows : public FilterSource {
public:
    FilterScalar value(int slot, int row) const override {
        if (slot < 0 || slot >= kFields.size())
            fuzz::fail("ranura fuera de rango", QString::number(slot));
        FilterScalar s;
        if (row == 0)
            return s; // every field null
        if (slot == 1) {
            s.kind = FilterScalar::Text;
            s.text = row == 1 ? QStringLiteral("001") : QStringLiteral("it's");
        } else {
            s.kind = FilterScalar::Number;
            s.number = row == 1 ? 42 : -0.5;
        }
        return s;
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::startCoreApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString source = fuzz::text(data, size);
    std::unique_ptr<FilterExpression> filter;
    try {
        filter = FilterExpression::compile(source);
    } catch (const EDatabaseError&) {
        return 0;
    }
    if (!filter)
        fuzz::fail("compile devolvió nulo");
    try {
        filter->bind([](const QString& name) {
            const int slot = kFields.indexOf(name.toLower());
            if (slot < 0)
                throw EDatabaseError(QStringLiteral("Campo '%1' no encontrado").arg(name));
            return slot;
        });
    } catch (const EDatabaseError&) {
        return 0;
    }
    const Rows rows;
    for (int row = 0; row < 3; ++row)
        filter->evaluate(rows, row);
    std::vector<FilterExpression::Equality> parts;
    if (filter->equalities(parts))
        for (const auto& p : parts)
            if (p.slot < 0 || p.slot >= kFields.size())
                fuzz::fail("igualdad con ranura fuera de rango");
    return 0;
}
