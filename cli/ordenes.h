#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cli/contexto.h"

namespace ledra::cli {

// An option a subcommand takes: "--name", the word shown for its value
// (empty for a flag) and one line of help.
struct Opcion {
    std::string nombre;
    std::string valor;
    std::string ayuda;
};

// A subcommand: its name, the words after it, one line on what it does,
// its options and the work. ejecutar returns the exit status.
struct Orden {
    std::string nombre;
    std::string uso;
    std::string resumen;
    std::vector<Opcion> opciones;
    std::function<int(Contexto&)> ejecutar;
    // Draws pages (a PDF): the process needs Qt's GUI application, without
    // a screen.
    bool graficos = false;
};

// The options every subcommand takes.
const std::vector<Opcion>& OpcionesGenerales();
// The options that choose databases.
std::vector<Opcion> OpcionesSeleccion(bool unaSola);

// Every subcommand, in the order of the help.
const std::vector<Orden>& Ordenes();

// The groups of subcommands, each in its own file.
void OrdenesConsulta(std::vector<Orden>& ordenes);
void OrdenesUsuarios(std::vector<Orden>& ordenes);
void OrdenesCopias(std::vector<Orden>& ordenes);
void OrdenesMantenimiento(std::vector<Orden>& ordenes);
void OrdenesActualizacion(std::vector<Orden>& ordenes);
void OrdenesListados(std::vector<Orden>& ordenes);
void OrdenesEjercicios(std::vector<Orden>& ordenes);
void OrdenesImportacion(std::vector<Orden>& ordenes);
void OrdenesTraspaso(std::vector<Orden>& ordenes);
void OrdenesMigracion(std::vector<Orden>& ordenes);

}  // namespace ledra::cli
