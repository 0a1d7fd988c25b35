/*
 * Proposes the year, folder and file name for a new fiscal year's database, and checks and
 * rewrites the names the dialog edits. ProponerNuevoEjercicio starts from the active year's path,
 * using DividirCarpetaNombre and the year marks in the file name. NombreConEjercicio rewrites the
 * name after the user edits the year, and UnirCarpetaNombre joins folder and name back into one
 * location.
 */
#include "admin/companies/propuesta_ejercicio.h"

#include <algorithm>
#include <cctype>
#include <tuple>

#include "admin/companies/ejercicio_activo.h"

namespace ledra {

namespace {

// Case-insensitive test on the last four characters: "emp_2023.fdb" and "EMP.GDB" pass, and a name
// shorter than four characters fails.
bool terminaEnExtensionBD(std::string_view nombre) {
    if (nombre.size() < 4)
        return false;
    std::string ext(nombre.substr(nombre.size() - 4));
    for (char& c : ext)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return ext == ".FDB" || ext == ".GDB";
}

// Only called after EsEjercicioValido, so stoi cannot throw here: "2023" gives "2024".
std::string siguiente(std::string_view ejercicio) {
    return std::to_string(std::stoi(std::string(ejercicio)) + 1);
}

}  // namespace

bool EsEjercicioValido(std::string_view ejercicio) {
    // Exactly four digits, so " 2023", "-202" and "20231" all fail before any stoi call.
    if (ejercicio.size() != 4 || !std::all_of(ejercicio.begin(), ejercicio.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c));
        }))
        return false;
    return std::stoi(std::string(ejercicio)) >= 1900;
}

std::pair<std::string, std::string> DividirCarpetaNombre(std::string_view ubicacion) {
    // The last separator of either kind counts: "C:\Datos/EMP_2023.FDB" splits at the '/' into
    // "C:\Datos/" and "EMP_2023.FDB".
    const auto k = ubicacion.find_last_of("/\\");
    if (k == std::string_view::npos)
        return {std::string(), std::string(ubicacion)};
    return {std::string(ubicacion.substr(0, k + 1)), std::string(ubicacion.substr(k + 1))};
}

std::string UnirCarpetaNombre(std::string_view carpeta, std::string_view nombre) {
    std::string r(carpeta);
    // An empty folder adds no separator, so the result is the name alone.
    if (!r.empty() && r.back() != '/' && r.back() != '\\') {
        const bool soloInvertidas =
            r.find('/') == std::string::npos && r.find('\\') != std::string::npos;
        r += soloInvertidas ? '\\' : '/';
    }
    return r + std::string(nombre);
}

PropuestaEjercicio ProponerNuevoEjercicio(const DatosEjercicio* activo, int anyoActual) {
    PropuestaEjercicio p;
    // An active year that is not a valid year keeps its folder and file name unchanged and only
    // gets the calendar year.
    if (!activo || !EsEjercicioValido(activo->Ejercicio)) {
        p.Ejercicio = std::to_string(anyoActual);
        if (activo)
            std::tie(p.Carpeta, p.Nombre) = DividirCarpetaNombre(activo->Ruta);
        return p;
    }
    p.Ejercicio = siguiente(activo->Ejercicio);
    std::tie(p.Carpeta, p.Nombre) = DividirCarpetaNombre(activo->Ruta);
    const std::string marca = "_" + activo->Ejercicio;
    // Only the first "_2023" is replaced: "EMP_2023.FDB" becomes "EMP_2024.FDB". A name holding no
    // mark keeps its name.
    if (auto k = p.Nombre.find(marca); k != std::string::npos)
        p.Nombre.replace(k, marca.size(), "_" + p.Ejercicio);
    else if (terminaEnExtensionBD(p.Nombre) &&
             p.Nombre.substr(0, p.Nombre.size() - 4) == activo->Ejercicio)
        // A database named after its year alone (2023.FDB).
        p.Nombre.replace(0, 4, p.Ejercicio);
    return p;
}

std::string NombreConEjercicio(std::string_view nombre, std::string_view ejercicio) {
    std::string n(nombre);
    if (terminaEnExtensionBD(n)) {
        // "_20YY.FDB": the underscore is nine characters from the end.
        if (n.size() >= 9 && n.compare(n.size() - 9, 3, "_20") == 0)
            n.erase(n.size() - 9, 5);
    } else {
        n += ".FDB";
    }
    n.insert(n.size() - 4, "_" + std::string(ejercicio));
    return n;
}

}  // namespace ledra
