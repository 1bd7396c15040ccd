#include "suite/TVNavegador.h"

#include "platform/db/TClientDataSet.h"
#include "platform/db/TDataSource.h"
#include "platform/ui/Application.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace nm {

namespace {
constexpr TVNavegador::Boton kOrden[4] = {TVNavegador::nbFirst, TVNavegador::nbPrior,
                                          TVNavegador::nbNext, TVNavegador::nbLast};
} // namespace

TVNavegador::TVNavegador(QWidget* parent) : QWidget(parent) {
    const char* nombres[4] = {"nbFirst", "nbPrior", "nbNext", "nbLast"};
    const QString textos[4] = {QStringLiteral("|<"), QStringLiteral("<"), QStringLiteral(">"),
                               QStringLiteral(">|")};
    const QString ayudas[4] = {
        QStringLiteral("Primer registro"), QStringLiteral("Registro anterior"),
        QStringLiteral("Registro siguiente"), QStringLiteral("Último registro")};
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < 4; ++i) {
        botones_[i] = new QToolButton(this);
        botones_[i]->setObjectName(QString::fromLatin1(nombres[i]));
        botones_[i]->setText(textos[i]);
        botones_[i]->setToolTip(ayudas[i]);
        layout->addWidget(botones_[i]);
        const Boton boton = kOrden[i];
        connect(botones_[i], &QToolButton::clicked, this,
                [this, boton] { Application().guard([this, boton] { mover(boton); }); });
    }
}

void TVNavegador::setVisibleButtons(Botones botones) {
    visibles_ = botones;
    for (int i = 0; i < 4; ++i)
        botones_[i]->setVisible(botones.testFlag(kOrden[i]));
}

void TVNavegador::setFlat(bool flat) {
    flat_ = flat;
    for (QToolButton* boton : botones_)
        boton->setAutoRaise(flat);
}

QToolButton* TVNavegador::boton(Boton boton) const {
    for (int i = 0; i < 4; ++i)
        if (kOrden[i] == boton)
            return botones_[i];
    return nullptr;
}

void TVNavegador::mover(Boton boton) {
    TClientDataSet* dataSet = dataSource_ != nullptr ? dataSource_->DataSet() : nullptr;
    if (dataSet == nullptr || !dataSet->Active())
        return;
    switch (boton) {
    case nbFirst:
        dataSet->First();
        break;
    case nbPrior:
        dataSet->Prior();
        break;
    case nbNext:
        dataSet->Next();
        break;
    case nbLast:
        dataSet->Last();
        break;
    }
}

} // namespace nm
