#pragma once

#include <functional>
#include <string>

namespace ledra {

class TDatos;

// Turns the accounting database of the fiscal year IdEjercicio (a row of
// the current company's tEjercicios) into an empty year: deletes its
// movements, zeroes the running totals and balances, rewrites the company
// record for the year and resets the generators of the emptied tables.
// Master data stays. Nothing happens when the year is not found.
//
// Some steps may fail without harm (tables an older database lacks); any
// other failure ends the operation with that error (db::Error). The journal
// triggers and TRCUENTASAUXILIARES3 are switched off only around the steps
// that need it and are switched on again also when such a step fails.
// Everything done before a failure stays done.
//
// despuesDeCadaPaso runs after every statement (the window repaints
// there); by default pending Qt events are processed.
void LimpiarBaseDatos(TDatos& datos, int IdEjercicio,
                      const std::function<void()>& despuesDeCadaPaso = {});

}  // namespace ledra
