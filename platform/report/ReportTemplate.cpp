#include "platform/report/ReportTemplate.h"

#include "platform/core/Exception.h"

#include <QSet>

namespace nm {

const BandDef* ReportTemplate::band(const QString& name) const {
    for (const auto& b : bands)
        if (b.name.compare(name, Qt::CaseInsensitive) == 0)
            return &b;
    return nullptr;
}

const VariableDef* ReportTemplate::variable(const QString& name) const {
    for (const auto& v : variables)
        if (v.name == name)
            return &v;
    return nullptr;
}

void ReportTemplate::validate() const {
    auto fail = [this](const QString& what) {
        throw Exception(QStringLiteral("Plantilla '%1': %2").arg(name, what));
    };
    QSet<QString> names;
    for (const auto& b : bands) {
        if (b.name.isEmpty())
            fail(QStringLiteral("hay una banda sin nombre"));
        if (names.contains(b.name.toLower()))
            fail(QStringLiteral("la banda '%1' está repetida").arg(b.name));
        names.insert(b.name.toLower());
    }
    auto hasDataset = [this](const QString& ds) {
        for (const auto& d : datasets)
            if (d.compare(ds, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    for (const auto& b : bands) {
        if ((b.kind == BandKind::MasterData || b.kind == BandKind::DetailData) &&
            !b.dataset.isEmpty() && !hasDataset(b.dataset))
            fail(QStringLiteral("la banda '%1' usa el dataset desconocido '%2'")
                     .arg(b.name, b.dataset));
        if (b.kind == BandKind::DetailData) {
            const BandDef* m = band(b.master);
            if (!m || (m->kind != BandKind::MasterData && m->kind != BandKind::DetailData))
                fail(
                    QStringLiteral("la banda de detalle '%1' no tiene maestro válido").arg(b.name));
        }
        if (b.kind == BandKind::GroupFooter) {
            const BandDef* g = band(b.group);
            if (!g || g->kind != BandKind::GroupHeader)
                fail(QStringLiteral("el pie de grupo '%1' no tiene encabezado").arg(b.name));
        }
        if (!b.child.isEmpty()) {
            const BandDef* c = band(b.child);
            if (!c || c->kind != BandKind::Child)
                fail(QStringLiteral("la banda '%1' tiene la banda hija desconocida '%2'")
                         .arg(b.name, b.child));
            // A chain of children must end.
            QSet<QString> seen{b.name.toLower()};
            for (const BandDef* p = c; p && !p->child.isEmpty(); p = band(p->child)) {
                if (seen.contains(p->name.toLower()))
                    fail(QStringLiteral("las bandas hijas de '%1' forman un ciclo").arg(b.name));
                seen.insert(p->name.toLower());
            }
        }
        for (const auto& v : b.views)
            if (v.kind == ViewKind::Picture && !v.dataset.isEmpty() && !hasDataset(v.dataset))
                fail(QStringLiteral("la imagen '%1' usa el dataset desconocido '%2'")
                         .arg(v.name, v.dataset));
    }
}

} // namespace nm
