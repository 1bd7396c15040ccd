#pragma once
// Private to the run on several threads: the requests the preparation of a run of contracts
// will make, one at a time, for each contract (books, bases, severance, account, level name,
// days not worked), built as the data module's calculations build them and asked ahead in a few
// batches. Only speed depends on the prediction: what is not predicted exactly is asked when
// the preparation needs it.

#include "forms/AnticipoAppServer.h"
#include "forms/TrabajadorCorrida.h"

#include <memory>

namespace nm {

class TDtmNmDulmo;

class AnticipoTramo {
public:
    // `datos`: the worker's data module, its company queries open; read, never changed.
    AnticipoTramo(const ContextoCorrida& contexto, const TDtmNmDulmo& datos);
    ~AnticipoTramo();
    AnticipoTramo(const AnticipoTramo&) = delete;
    AnticipoTramo& operator=(const AnticipoTramo&) = delete;

    // Forgets what `servidor` kept and asks ahead for the run's contracts.
    void anticipar(const Tramo& tramo, AnticipoAppServer& servidor);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace nm
