#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace ledra {

struct DatosEjercicio;

// What the new-year dialog proposes: the year, the folder of the new
// database (ending in its separator) and its file name.
struct PropuestaEjercicio {
    std::string Ejercicio;
    std::string Carpeta;
    std::string Nombre;
    std::string Ubicacion() const { return Carpeta + Nombre; }
};

// A location split after its last separator ('/' or '\'): the folder with
// the separator, and the file name. No separator: no folder.
std::pair<std::string, std::string> DividirCarpetaNombre(std::string_view ubicacion);

// The folder and the file name as one location: a separator between them
// when the folder has none at its end ('\' for a folder written with
// backslashes only, else '/').
std::string UnirCarpetaNombre(std::string_view carpeta, std::string_view nombre);

// The proposal for the year after activo: the year + 1, beside the active
// year's database, whose file name has its "_YYYY" (or a name that is only
// the year) changed to the new year. Without an active year: the calendar
// year anyoActual and no folder or name.
PropuestaEjercicio ProponerNuevoEjercicio(const DatosEjercicio* activo, int anyoActual);

// The file name after the year was edited to ejercicio: a "_20YY" before the
// extension is taken off (a name without .FDB or .GDB, in any case, gets
// ".FDB"), and "_" + ejercicio goes before the extension. EMPRESA_2021.FDB
// and EMPRESA.FDB become EMPRESA_2023.FDB for 2023.
std::string NombreConEjercicio(std::string_view nombre, std::string_view ejercicio);

// A year as typed is a year: four digits from 1900.
bool EsEjercicioValido(std::string_view ejercicio);

}  // namespace ledra
