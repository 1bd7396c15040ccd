#pragma once
// The request form on the demo company's database, as the host would open it: the session
// globals set, the data module first, then the form, with a recorder for its messages and a
// scripted date picker.

#include "data/DNmDulmo.h"
#include "forms/UNmDulmo.h"
#include "platform/ui/MessageSinks.h"

#include "tests/support/DemoFixture.h"
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace nm::prueba {

int contratosListables(); // contracts of company 1 with cod_empl > 0, counted in SQL

class FormaDemo : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Creates the data module and the form; `empresa` preselects a company, `parametro4` is
    // the host's fourth command-line parameter.
    void abrir(const QString& empresa = QString(), const QString& parametro4 = QString());

    RecordingMessageSink sink;
    QStringList selectores; // objectName of every date picker that was opened
    std::unique_ptr<TDtmNmDulmo> datos;
    std::unique_ptr<TFrmNmDulmo> forma;
};

} // namespace nm::prueba
