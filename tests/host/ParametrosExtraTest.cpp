#include "host/ParametrosExtra.h"

#include <gtest/gtest.h>

using namespace nm;

namespace {

struct Caso {
    const char* texto;
    QStringList entradas;
    const char* condicion;
};

TEST(ParametrosExtra, Table) {
    const Caso casos[] = {
        {"uno", {"uno"}, ""},
        {"   uno  dos ", {"uno", "dos"}, ""}, // blanks before the first token give nothing
        {"\"a  b\" c", {"a  b", "c"}, ""},    // inner blanks kept, quotes dropped
        {"\"AND b.cod_cenp = 2\" uno dos", {"uno", "dos"}, "AND b.cod_cenp = 2"},
        {"\"  and x \" y", {"y"}, "and x"},
        // Every entry that begins with AND leaves the list; the earliest one stays.
        {"uno \"And x = 1\" ANDREA anD", {"uno"}, "And x = 1"},
        {"Andrés Pérez", {"Pérez"}, "Andrés"},
        // Left open, decided: an unclosed quote runs to the end; a quote inside a plain token
        // is part of it; a quoted token may touch the next one; "" is an empty entry.
        {"uno \"dos  tres", {"uno", "dos  tres"}, ""},
        {"ab\"c d", {"ab\"c", "d"}, ""},
        {"\"a b\"c", {"a b", "c"}, ""},
        {"\"\" x", {"", "x"}, ""},
        {"uno\tdos", {"uno\tdos"}, ""}, // only a blank separates tokens
    };
    for (const Caso& caso : casos) {
        const ParametrosExtra resultado = ParsearParametrosExtra(QString::fromUtf8(caso.texto));
        EXPECT_EQ(resultado.entradas, caso.entradas) << caso.texto;
        EXPECT_EQ(resultado.condicion, QString::fromUtf8(caso.condicion)) << caso.texto;
    }
}

} // namespace
