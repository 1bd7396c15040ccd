#pragma once
// AbrirQuery: opens a client dataset with positional parameter values, skipping the server round
// trip when it is already open with the same values, and leaves it on its first record.

#include "platform/core/Variant.h"

#include <vector>

namespace nm {

class TClientDataSet;

// Raises Exception "No se ha asignado el parámetro %d de la consulta %s" when an input parameter
// is left null; errors of conversion and of Open pass through.
void AbrirQuery(TClientDataSet& query, const std::vector<Variant>& valores);

// What AbrirQuery does to the parameters before it opens: each value that is neither Empty nor
// Null set at its position, converted by the parameter's declared type. Raises as AbrirQuery
// does (too many values, an input parameter left null). Also for building, on a copy that is
// never opened, the request AbrirQuery would send.
void AsignarParametros(TClientDataSet& query, const std::vector<Variant>& valores);

// True when the list is not empty and every value is neither Empty nor Null and equals the
// current value of the parameter at its position.
bool MismosParametros(const TClientDataSet& query, const std::vector<Variant>& valores);

} // namespace nm
