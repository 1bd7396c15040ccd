#include "demo/DemoCatalog.h"

namespace nm::demo {

const char* const kMaleNames[] = {
    "JUAN CARLOS",   "LUIS FERNANDO",   "ANDRES FELIPE",  "JOSE MANUEL",      "CARLOS ALBERTO",
    "JORGE ENRIQUE", "DIEGO ALEJANDRO", "OSCAR IVAN",     "JULIAN DAVID",     "MAURICIO",
    "HERNAN DARIO",  "SANTIAGO",        "CAMILO ANDRES",  "JHON JAIRO",       "WILSON",
    "FABIO NELSON",  "EDGAR MAURICIO",  "SEBASTIAN",      "ALVARO",           "GUSTAVO ADOLFO",
    "RICARDO",       "MIGUEL ANGEL",    "NESTOR RAUL",    "FRANCISCO JAVIER", "WILLIAM",
    "HECTOR FABIO",  "JAIME",           "CRISTIAN CAMILO"};
const int kMaleNameCount = sizeof(kMaleNames) / sizeof(kMaleNames[0]);

const char* const kFemaleNames[] = {
    "MARIA FERNANDA", "ANA MARIA",    "LUZ MARINA",       "DIANA CAROLINA",   "SANDRA PATRICIA",
    "CLAUDIA MILENA", "PAOLA ANDREA", "ANGELA MARIA",     "MARTHA LUCIA",     "LINA MARCELA",
    "NATALIA",        "ADRIANA",      "GLORIA ESPERANZA", "VALENTINA",        "LAURA DANIELA",
    "BLANCA NIEVES",  "YOLANDA",      "CATALINA",         "MONICA ALEJANDRA", "JENNY PAOLA",
    "LILIANA",        "ROSA ELENA",   "MARIA CAMILA",     "ISABEL CRISTINA",  "CAROLINA",
    "DORA INES",      "NUBIA",        "ALEJANDRA"};
const int kFemaleNameCount = sizeof(kFemaleNames) / sizeof(kFemaleNames[0]);

const char* const kSurnames[] = {
    "RODRIGUEZ", "GOMEZ",   "GONZALEZ", "MARTINEZ",  "GARCIA",   "LOPEZ",    "HERNANDEZ",
    "SANCHEZ",   "RAMIREZ", "PEREZ",    "DIAZ",      "MUÑOZ",    "ROJAS",    "MORENO",
    "JIMENEZ",   "VARGAS",  "CASTRO",   "GUTIERREZ", "ALVAREZ",  "ORTIZ",    "SUAREZ",
    "TORRES",    "RUIZ",    "VALENCIA", "QUINTERO",  "CARDONA",  "OSORIO",   "RESTREPO",
    "GIRALDO",   "OSPINA",  "MEJIA",    "CASTAÑO",   "ARANGO",   "BETANCUR", "ZAPATA",
    "CORREA",    "AGUDELO", "MONTOYA",  "SALAZAR",   "BEDOYA",   "PATIÑO",   "MOSQUERA",
    "CAICEDO",   "RINCON",  "PARRA",    "BUITRAGO",  "CARDENAS", "ESCOBAR",  "POSADA",
    "NARANJO",   "HURTADO", "VILLEGAS", "GALLEGO",   "FRANCO",   "MURILLO",  "SIERRA",
    "PINZON"};
const int kSurnameCount = sizeof(kSurnames) / sizeof(kSurnames[0]);

const Position kPositions[] = {
    {"100", "GERENTE GENERAL", 1, 4, 12000000, 18000000},
    {"110", "ASISTENTE DE GERENCIA", 1, 1, 2200000, 3000000},
    {"200", "DIRECTOR ADMINISTRATIVO Y FINANCIERO", 2, 4, 7500000, 10000000},
    {"210", "CONTADOR", 2, 1, 3800000, 5200000},
    {"211", "AUXILIAR CONTABLE", 2, 1, 1200000, 1600000},
    {"212", "TESORERO", 2, 1, 2800000, 3600000},
    {"213", "AUXILIAR DE CARTERA", 2, 1, 1100000, 1400000},
    {"300", "DIRECTOR DE PRODUCCION", 3, 4, 6500000, 9000000},
    {"310", "SUPERVISOR DE PLANTA", 3, 2, 2300000, 3100000},
    {"311", "OPERARIO DE PRODUCCION", 3, 2, 828116, 1100000},
    {"312", "OPERARIO DE EMPAQUE", 3, 2, 828116, 980000},
    {"313", "TECNICO DE MANTENIMIENTO", 3, 2, 1400000, 2100000},
    {"314", "MONTACARGUISTA", 3, 2, 1000000, 1300000},
    {"400", "DIRECTOR COMERCIAL", 4, 4, 7000000, 9500000},
    {"410", "EJECUTIVO DE VENTAS", 4, 3, 1600000, 2600000},
    {"411", "ASESOR COMERCIAL", 4, 3, 1100000, 1500000},
    {"412", "MERCADERISTA", 4, 3, 828116, 1050000},
    {"500", "JEFE DE LOGISTICA", 5, 1, 4200000, 5600000},
    {"510", "AUXILIAR DE BODEGA", 5, 2, 900000, 1150000},
    {"511", "CONDUCTOR", 5, 2, 1200000, 1600000},
    {"600", "JEFE DE TALENTO HUMANO", 6, 1, 4500000, 6000000},
    {"610", "ANALISTA DE NOMINA", 6, 1, 2000000, 2800000},
    {"700", "INGENIERO DE SISTEMAS", 7, 1, 3500000, 5000000},
    {"710", "TECNICO DE SOPORTE", 7, 1, 1500000, 2000000},
    {"800", "JEFE DE CALIDAD", 8, 1, 4000000, 5400000},
    {"810", "ANALISTA DE LABORATORIO", 8, 1, 1700000, 2400000},
    {"811", "INSPECTOR DE CALIDAD", 8, 2, 1300000, 1700000}};
const int kPositionCount = sizeof(kPositions) / sizeof(kPositions[0]);

const NamedCode kLeavingReasons[] = {{"01", "RENUNCIA VOLUNTARIA"},
                                     {"02", "TERMINACION CONTRATO A TERMINO FIJO"},
                                     {"03", "DESPIDO SIN JUSTA CAUSA"},
                                     {"04", "DESPIDO CON JUSTA CAUSA"},
                                     {"05", "MUTUO ACUERDO"},
                                     {"06", "RECONOCIMIENTO DE PENSION"},
                                     {"07", "FALLECIMIENTO"},
                                     {"08", "TERMINACION DE LA OBRA O LABOR"},
                                     {"09", "TERMINACION EN PERIODO DE PRUEBA"}};
const int kLeavingReasonCount = sizeof(kLeavingReasons) / sizeof(kLeavingReasons[0]);

const Level kLevels[] = {{1, "GERENCIA GENERAL"},
                         {2, "DIRECCION ADMINISTRATIVA Y FINANCIERA"},
                         {3, "DIRECCION DE PRODUCCION"},
                         {4, "DIRECCION COMERCIAL"},
                         {5, "LOGISTICA Y DISTRIBUCION"},
                         {6, "TALENTO HUMANO"},
                         {7, "TECNOLOGIA"},
                         {8, "ASEGURAMIENTO DE CALIDAD"}};
const int kLevelCount = sizeof(kLevels) / sizeof(kLevels[0]);

const Concept kConcepts[] = {{1, 'I', "SUELDO BASICO"},
                             {2, 'I', "AUXILIO DE TRANSPORTE"},
                             {5, 'I', "HORAS EXTRAS DIURNAS"},
                             {6, 'I', "RECARGO NOCTURNO"},
                             {10, 'I', "BONIFICACION POR RETIRO"},
                             {20, 'I', "PRIMA DE SERVICIOS"},
                             {21, 'I', "PRIMA EXTRALEGAL"},
                             {30, 'I', "VACACIONES COMPENSADAS EN DINERO"},
                             {31, 'I', "VACACIONES DISFRUTADAS"},
                             {40, 'I', "CESANTIAS AÑO ANTERIOR"},
                             {41, 'I', "CESANTIAS DEFINITIVAS"},
                             {42, 'I', "INTERESES SOBRE CESANTIAS"},
                             {43, 'I', "CESANTIAS CONSIGNADAS"},
                             {50, 'I', "INDEMNIZACION POR DESPIDO"},
                             {201, 'D', "APORTE SALUD EMPLEADO"},
                             {202, 'D', "APORTE PENSION EMPLEADO"},
                             {203, 'D', "FONDO DE SOLIDARIDAD PENSIONAL"},
                             {210, 'D', "PRESTAMO EMPRESA"},
                             {220, 'D', "RETENCION EN LA FUENTE"},
                             {230, 'D', "LIBRANZA"}};
const int kConceptCount = sizeof(kConcepts) / sizeof(kConcepts[0]);

const Concept kMoreConcepts[] = {{3, 'I', "RECARGO DOMINICAL Y FESTIVO"},
                                 {7, 'I', "HORAS EXTRAS NOCTURNAS"},
                                 {8, 'I', "HORA EXTRA DIURNA DOMINICAL/FESTIVA"},
                                 {9, 'I', "HORA EXTRA NOCTURNA DOMINICAL/FESTIVA"},
                                 {11, 'I', "COMISIONES"},
                                 {12, 'I', "AUXILIO DE ALIMENTACION"},
                                 {13, 'I', "AUXILIO DE RODAMIENTO"},
                                 {14, 'I', "BONIFICACION POR CUMPLIMIENTO"},
                                 {231, 'D', "FONDO DE EMPLEADOS"},
                                 {232, 'D', "COOPERATIVA"},
                                 {233, 'D', "APORTE VOLUNTARIO A PENSION"},
                                 {234, 'D', "AHORRO CUENTA AFC"},
                                 {235, 'D', "SEGURO DE VIDA"},
                                 {236, 'D', "MEDICINA PREPAGADA"},
                                 {237, 'D', "EMBARGO JUDICIAL"},
                                 {238, 'D', "CUOTA SINDICAL"},
                                 {239, 'D', "DESCUENTO CASINO"},
                                 {240, 'D', "DESCUENTO ALMACEN"},
                                 {241, 'D', "PLAN DE TELEFONIA CELULAR"},
                                 {242, 'D', "SEGURO EXEQUIAL"},
                                 {243, 'D', "DOTACION NO DEVUELTA"},
                                 {244, 'D', "ANTICIPO DE NOMINA"}};
const int kMoreConceptCount = sizeof(kMoreConcepts) / sizeof(kMoreConcepts[0]);

const Level kBanks[] = {{7, "BANCOLOMBIA"},    {1, "BANCO DE BOGOTA"},     {51, "DAVIVIENDA"},
                        {13, "BBVA COLOMBIA"}, {23, "BANCO DE OCCIDENTE"}, {2, "BANCO POPULAR"}};
const int kBankCount = sizeof(kBanks) / sizeof(kBanks[0]);

} // namespace nm::demo
