#pragma once
// What a long loop of the data module needs of the progress window: the window itself lives with
// the forms, so the data module reaches it through this interface and runs without widgets in
// tests.

#include <QString>

namespace nm {

class Progreso {
public:
    virtual ~Progreso() = default;
    virtual void Inicializar(int pInMaximo) = 0; // the title "Procesando Información ..."
    virtual void Siguiente(const QString& pStMensage) = 0;
    virtual bool gBoCancel() const = 0;
    virtual void Finalizar() = 0;
};

} // namespace nm
