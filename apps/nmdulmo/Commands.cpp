#include "apps/nmdulmo/Commands.h"

namespace nm::cli {

const std::vector<Command>& commands() {
    static const std::vector<Command> list = {
        {"init-db", "ARCHIVO [opciones de conexión]",
         "crea la base de datos vacía (solo el esquema)", runInitDb},
        {"demo-db", "ARCHIVO [--contracts N] [--seed S] [opciones de conexión]",
         "crea la base de datos de la empresa de demostración", runDemoDb},
    };
    return list;
}

} // namespace nm::cli
