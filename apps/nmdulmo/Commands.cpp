#include "apps/nmdulmo/Commands.h"

namespace nm::cli {

const std::vector<Command>& commands() {
    static const std::vector<Command> list = {
        {"init-db", "ARCHIVO [opciones de conexión]",
         "crea la base de datos vacía (solo el esquema)", runInitDb},
        {"demo-db", "ARCHIVO [--contracts N] [--seed S] [opciones de conexión]",
         "crea la base de datos de la empresa de demostración", runDemoDb},
        {"report",
         "--db ARCHIVO --empresa N --desde dd/mm/aaaa --hasta dd/mm/aaaa [--condicion \"SQL ...\" "
         "| --qbe campo|op|valor ...] [--simulacion] [--reliquidacion N] [--sin-valor-base] "
         "[--sin-cuenta] [--auditoria] --out CARPETA [--formatos pdf,xlsx,rtf,json] [opciones de "
         "conexión]",
         "liquida los contratos elegidos y escribe el reporte (y el de errores) en CARPETA",
         runReport},
    };
    return list;
}

} // namespace nm::cli
