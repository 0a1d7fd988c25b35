#pragma once

#include <stdexcept>
#include <string>

namespace ledra {

class TAccesosUsuarios;
class TDatos;

// A refusal or failure of the company creation, with the text for the user;
// nothing is stored and no file is left when it is thrown.
class ErrorCrearEmpresa : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// What the company wizard asks for.
struct PeticionEmpresa {
    std::string Codigo;
    std::string Nombre;
    std::string Ejercicio;      // the first year, four digits
    std::string Carpeta;        // folder of the database, on this machine
    std::string NombreFichero;  // file name as typed
    bool Enlazar = false;       // link an existing database instead of a new one
    bool Consolidada = false;
};

// The database file of the new company's first year: folder + name, with
// ".FDB" when the name has neither .FDB nor .GDB (any case), and, for a new
// database, "_" + the year before the extension. PRUEBAS in /datos for 2022
// gives /datos/PRUEBAS_2022.FDB (linking: /datos/PRUEBAS.FDB).
std::string FicheroEmpresa(const PeticionEmpresa& p);

// Creates a company with its first year: the EMPRESAS and EJERCICIOS rows,
// written in one transaction, with the year as the company's active one;
// for a new database the template of the year (PLANTILLALEDRA7SQL.FDB, or
// the _2007 one before 2008) is copied under a temporary name and takes
// its final name just before that transaction is committed. The year is
// then granted to the users (and, for a new database, the accounting
// database's company record written for it). Returns the new company's id.
//
// Refused (ErrorCrearEmpresa): an empty code or name, a code another
// company has, a year that is not one, a file to link that does not exist,
// a new file that exists, a template that is missing.
int CrearEmpresa(TDatos& datos, TAccesosUsuarios& accesos, const PeticionEmpresa& p);

}  // namespace ledra
