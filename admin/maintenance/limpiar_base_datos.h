#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/db/value.h"

namespace ledra {

class TDatos;
namespace db {
class Database;
class Transaction;
class Value;
}  // namespace db

class AvanceProceso;
class ConexionContabilidad;

// Turns an accounting database into an empty year (see LimpiarBaseDatos
// below for what is done and how an interruption is survived), on the
// connection given, which must be open; it is left open, with a new
// transaction. ejercicio is the year's EJERCICIO (four digits, else
// db::Error before anything is done), fechaAlta and mesApertura its
// FECHAALTA and MESAPERTURA for the company record. Reports one stage of
// uncounted steps, one per statement; the cleaning is all or nothing and
// is not stopped halfway (cancelado is not read).
class LimpiezaContabilidad {
  public:
    explicit LimpiezaContabilidad(ConexionContabilidad& conexion);
    void Limpiar(const std::string& ejercicio, const db::Value& fechaAlta,
                 const db::Value& mesApertura, AvanceProceso& avance);

  private:
    ConexionContabilidad& conexion_;
};

// Turns the accounting database of the fiscal year IdEjercicio (a row of
// the current company's tEjercicios) into an empty year: deletes its
// movements, zeroes the running totals and balances, rewrites the company
// record for the year and resets the generators of the emptied tables.
// Master data stays. Nothing happens when the year is not found.
//
// It runs in two transactions. The first records that a cleaning is under
// way (the sequence LIMPIEZA_EN_CURSO) and switches off the journal
// triggers (TRDIARIO...) and TRCUENTASAUXILIARES3, which must be off
// before the data work starts; the second does all the data work, switches
// them on again and removes the mark, and is committed at once. So an
// interruption at any point leaves the database either as it was, or with
// the mark and the triggers off and every row still there (finishable: run
// the cleaning again, see RevisarLimpieza), or clean.
//
// Some steps may fail without harm (tables an older database lacks) and are
// undone alone; any other failure undoes the whole cleaning, switches the
// triggers on again and ends with that error (db::Error). A year whose
// EJERCICIO is not a year number is refused with db::Error before anything
// is done.
//
// The year's row is found in tEjercicios and its database opened as the
// session's accounting database, closed at the end; the work is
// LimpiezaContabilidad's. despuesDeCadaPaso runs after every statement
// (the window repaints there); by default pending Qt events are processed.
void LimpiarBaseDatos(TDatos& datos, int IdEjercicio,
                      const std::function<void()>& despuesDeCadaPaso = {});
// The same on the accounting database open on bd (tr its transaction,
// committed first), for the year ejercicio with its FECHAALTA and
// MESAPERTURA: for a database not yet registered as a year.
void LimpiarBaseDatos(db::Database& bd, db::Transaction& tr, const std::string& ejercicio,
                      const db::Value& fechaAlta, const db::Value& mesApertura,
                      const std::function<void()>& despuesDeCadaPaso = {});

// The name of the mark of a cleaning under way, and the balance triggers
// that the cleaning switches off.
inline constexpr const char* kMarcaLimpieza = "LIMPIEZA_EN_CURSO";

// What a database says about an unfinished cleaning.
struct EstadoLimpieza {
    bool marca = false;                  // a cleaning was interrupted
    std::vector<std::string> inactivos;  // balance triggers switched off
    bool pendiente() const { return marca || !inactivos.empty(); }
};
// What an unfinished cleaning left, in one line for a report; empty when
// nothing is pending.
std::string TextoLimpiezaPendiente(const EstadoLimpieza& e);

EstadoLimpieza ConsultarLimpieza(const std::string& ubicacion,
                                 const std::vector<std::string>& params);

// When the year IdEjercicio is opened: if its database holds the mark of an
// interrupted cleaning, says so and offers to finish it (the cleaning runs
// again); if only balance triggers are off, says so and offers to switch
// them on. True when something was pending and is now put right.
bool RevisarLimpieza(TDatos& datos, int IdEjercicio);

}  // namespace ledra
