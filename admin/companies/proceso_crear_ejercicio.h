#pragma once

#include <functional>
#include <optional>
#include <string>

#include "admin/companies/crear_ejercicio.h"
#include "admin/companies/propuesta_ejercicio.h"

namespace ledra {

class AvanceProceso;
class Registro;
class TAccesosUsuarios;
class TDatos;

// The new-year dialog: shown with the company's name and the proposal, it
// gives the year and location the user accepted, or nothing when cancelled.
using PedirNuevoEjercicio = std::function<std::optional<PeticionEjercicio>(
    const std::string& empresa, const PropuestaEjercicio& propuesta)>;

// The conversion of a new year 2008 to the 2007 chart of accounts, run on the
// current row of tEjercicios; the window layer provides it. Without one the
// user is told that the conversion must be run.
using ConversionNIC = std::function<void()>;

// What the button "Crear Ejercicio" did.
enum class ResultadoCrearEjercicio { Creado, Cancelado, Rechazado, Fallido };

// The whole button "Crear Ejercicio" of the company record, for the current
// company (tEmpresas): the blanks taken out of its years' paths, stopped when
// other users are attached to the current year or the backup is declined,
// the dialog (pedir), the creation (CrearEjercicio), the lists reloaded on
// the new year, the users granted it, the chart conversion notice for 2008,
// the new year opened (and a cleaning left unfinished offered again), and
// "¡¡ PROCESO TERMINADO !!" at the end in every case. Every failure is told
// through the data module's Interaccion.
//
// operacion, when given, is the creation to run (tests stop it midway).
ResultadoCrearEjercicio kvBotonCrearEjercicio(TDatos& datos, TAccesosUsuarios& accesos,
                                              const PedirNuevoEjercicio& pedir,
                                              AvanceProceso& avance,
                                              const Registro* registro = nullptr,
                                              CrearEjercicio* operacion = nullptr,
                                              const ConversionNIC& convertir = {});

// "Enlazar Ejercicio": stopped when other users are attached to the current
// year; the link dialog (pedir, the file name editable); an existing file is
// registered as a year of the current company (made active when the user
// says so, the question closing itself with yes), a missing one is created
// from the active year as "Crear Ejercicio" does; the users are granted it.
ResultadoCrearEjercicio kvBotonEnlazarEjercicio(TDatos& datos, TAccesosUsuarios& accesos,
                                                const PedirNuevoEjercicio& pedir,
                                                AvanceProceso& avance,
                                                const Registro* registro = nullptr,
                                                const ConversionNIC& convertir = {});

// "Eliminar Ejercicio": asks, then removes the link of the current year; the
// company's last remaining year becomes its active year. True when removed.
bool kvBotonEliminarEjercicio(TDatos& datos);

// The text shown for a new year 2008 when no conversion is at hand.
inline constexpr const char* kConversionPendiente2008 =
    "El nuevo ejercicio es 2008: debe ejecutarse la conversión al Plan General Contable de 2007 "
    "(N.I.C.) antes de trabajar en él.";

}  // namespace ledra
