/*
 * Creates a company together with its first fiscal year, either on a new database built from the
 * year's template or linked to an existing file. CrearEmpresa validates the request, builds the
 * file path with FicheroEmpresa, and for a new database has Alta produce it under a
 * ".creando-<pid>" name. The EMPRESAS and EJERCICIOS rows are written in one transaction, the file
 * is renamed to its final name without replacing anything, and then the transaction is committed.
 * Any failure removes the temporary file. After the commit, the lists are refreshed and the users
 * are granted access; an error there is only reported.
 */
#include "admin/companies/crear_empresa.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "admin/companies/propuesta_ejercicio.h"
#include "admin/data/alta.h"
#include "admin/data/datos.h"
#include "admin/users/accesos_usuarios.h"
#include "admin/users/datos_usuarios.h"
#include "components/interaccion.h"

namespace fs = std::filesystem;

namespace ledra {

namespace {

// Checks the last four characters case-insensitively, so "caja.gdb" and "CAJA.FDB" both count as
// having an extension; names shorter than four never do.
bool conExtension(const std::string& n) {
    if (n.size() < 4)
        return false;
    std::string e = n.substr(n.size() - 4);
    for (char& c : e)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return e == ".FDB" || e == ".GDB";
}

}  // namespace

std::string FicheroEmpresa(const PeticionEmpresa& p) {
    std::string n = p.NombreFichero;
    if (!conExtension(n))
        n += ".FDB";
    // The year goes before the four-character extension: "Caja.gdb" for 2023 gives
    // "Caja_2023.gdb".
    if (!p.Enlazar)
        n.insert(n.size() - 4, "_" + p.Ejercicio);
    return UnirCarpetaNombre(p.Carpeta, n);
}

int CrearEmpresa(TDatos& datos, TAccesosUsuarios& accesos, const PeticionEmpresa& p) {
    if (p.Codigo.empty() || p.Nombre.empty())
        throw ErrorCrearEmpresa("Indique el código y el nombre de la empresa.");
    if (!EsEjercicioValido(p.Ejercicio))
        throw ErrorCrearEmpresa("El ejercicio \"" + p.Ejercicio +
                                "\" no es un año válido (cuatro cifras).");
    if (p.NombreFichero.empty() || p.Carpeta.empty())
        throw ErrorCrearEmpresa("Indique la carpeta y el nombre del fichero de la base de datos.");
    auto& bd = datos.BDAdministrador;
    {
        db::Statement q(bd, datos.BDTAdministrador,
                        "SELECT COUNT(*) FROM EMPRESAS WHERE CODIGO = :C");
        q.setParam("C", p.Codigo);
        q.openCursor();
        // A quick check outside the write transaction; it is repeated inside the transaction
        // below.
        const bool existe = q.fetch() && q.value(0u).asInt() > 0;
        q.closeCursor();
        if (existe)
            throw ErrorCrearEmpresa("Ya existe una empresa con el código " + p.Codigo + ".");
    }
    const std::string fichero = FicheroEmpresa(p);
    // The stored RUTA is the server-form location of the file, as seen through the session's
    // mounts.
    const std::string ubicacion = FormaServidorDesdeRed(fichero, datos.Montajes());
    std::string provisional;
    if (p.Enlazar) {
        // Linking needs the file to exist; no temporary file is made, so provisional stays empty
        // and nothing is ever deleted in this case.
        if (!fs::exists(fichero))
            throw ErrorCrearEmpresa(
                "Error al crear enlace: El fichero de Base de Datos NO existe.\n\rRevise la ruta "
                "que ha introducido ...");
    } else {
        if (fs::exists(fichero) || fs::is_symlink(fichero))
            throw ErrorCrearEmpresa(
                "Error al crear Base de Datos, El fichero de Base de Datos YA existe ...");
        // Alta writes into the temporary name, so a failure never leaves a file with the final
        // name.
        provisional = fichero + ".creando-" + std::to_string(::getpid());
        Resultado r = Alta(p.Ejercicio, provisional, datos.CarpetaPrograma(), fs::current_path());
        if (!r)
            throw ErrorCrearEmpresa("No se pudo crear la base de datos " + fichero + ": " +
                                    r.error);
        // Alta's success is not taken alone: when the template file is not produced, the creation
        // is refused.
        if (!fs::exists(provisional))
            throw ErrorCrearEmpresa("No hay plantilla de base de datos para el ejercicio " +
                                    p.Ejercicio + " en " + datos.CarpetaPrograma().string() +
                                    ": no se ha creado la empresa.");
    }
    // Removes the temporary file on failure; it does nothing once provisional is cleared or when
    // linking.
    auto quitar = [&] {
        if (!provisional.empty()) {
            std::error_code ec;
            fs::remove(provisional, ec);
        }
    };
    int idEmpresa = 0;
    try {
        // nowait makes a lock conflict with another administrator fail at once.
        db::Transaction t(bd, {"read_committed", "rec_version", "nowait"});
        idEmpresa = static_cast<int>(db::generatorValue(bd, t, "GENIDEMPRESAS"));
        const int idEjercicio = static_cast<int>(db::generatorValue(bd, t, "GENIDEJERCICIOS"));
        const db::DateTime ahora = db::DateTime::now();
        const int anio = std::stoi(p.Ejercicio);
        db::Statement e(bd, t,
                        "INSERT INTO EMPRESAS (IDEMPRESAS, CODIGO, NOMBRE, FECHAALTA, "
                        "EJERCICIOACTIVO, CONSOLIDADA_SN) VALUES (:E, :C, :N, :ALTA, :J, :CS)");
        e.setParam("E", idEmpresa);
        e.setParam("C", p.Codigo);
        e.setParam("N", p.Nombre);
        e.setParam("ALTA", ahora);
        e.setParam("J", idEjercicio);
        e.setParam("CS", p.Consolidada ? 1 : 0);
        e.execute();
        db::Statement j(bd, t,
                        "INSERT INTO EJERCICIOS (IDEJERCICIOS, ID_EMPRESAS, NOMBRE, RUTA, "
                        "EJERCICIO, FECHAALTA, FECHAINICIO, FECHAFINAL, MESAPERTURA) VALUES (:J, "
                        ":E, :N, :R, :A, :ALTA, :INICIO, :FIN, :MES)");
        j.setParam("J", idEjercicio);
        j.setParam("E", idEmpresa);
        j.setParam("N", p.Nombre);
        j.setParam("R", ubicacion);
        j.setParam("A", p.Ejercicio);
        j.setParam("ALTA", ahora);
        j.setParam("INICIO", db::DateTime{anio, 1, 1, 0, 0, 0, 0});
        j.setParam("FIN", db::DateTime{anio, 12, 31, 23, 59, 59, 0});
        j.setParam("MES", ahora.month);
        j.execute();
        // The code again, inside the transaction: two administrators at once.
        db::Statement q(bd, t, "SELECT COUNT(*) FROM EMPRESAS WHERE CODIGO = :C");
        q.setParam("C", p.Codigo);
        q.openCursor();
        // Greater than 1 because this transaction's own new row is counted; a second company with
        // the same code, committed meanwhile, makes it 2.
        const bool repetido = q.fetch() && q.value(0u).asInt() > 1;
        q.closeCursor();
        if (repetido)
            throw ErrorCrearEmpresa("Ya existe una empresa con el código " + p.Codigo + ".");
        // The final name is taken only if free, just before the commit, so a committed company
        // always points to its file.
        if (!provisional.empty() && ::renameat2(AT_FDCWD, provisional.c_str(), AT_FDCWD,
                                                fichero.c_str(), RENAME_NOREPLACE) != 0)
            throw ErrorCrearEmpresa("No se puede dar el nombre " + fichero +
                                    " a la base de datos: " + std::strerror(errno));
        try {
            t.commit();
        } catch (...) {
            // Back under the temporary name, so quitar in the catch removes it.
            if (!provisional.empty())
                std::rename(fichero.c_str(), provisional.c_str());
            throw;
        }
        // The file now belongs to the committed company; clearing stops quitar from touching it.
        provisional.clear();
    } catch (const ErrorCrearEmpresa&) {
        quitar();
        throw;
    } catch (const std::exception& err) {
        quitar();
        throw ErrorCrearEmpresa("Error: " + std::string(err.what()));
    }

    // The lists on the new company; its users.
    auto& le = datos.tEmpresas;
    // Reopened so the new company is in the list and current; tEjercicios is then filtered by its
    // id, which leaves only the year just created.
    le.close();
    le.open();
    le.locate("IDEMPRESAS", {idEmpresa});
    auto& lj = datos.tEjercicios;
    lj.close();
    lj.setParam("ParIdEmpresa", idEmpresa);
    lj.open();
    try {
        // The accounting database's own id of SYSDBA is the creator of its
        // company record.
        accesos.Usuarios().UsuarioSYSDBA(lj.fieldByName("RUTA").asString());
        // The argument is true only for a new database, not for a linked one.
        accesos.GenerarAccesoAUsuarios(!p.Enlazar);
    } catch (const std::exception& err) {
        datos.interaccion().AvisoError(
            "Error", "Accesos de Usuarios",
            "La empresa " + p.Codigo +
                " se ha creado, pero no se ha podido dar acceso a todos "
                "los usuarios (puede hacerlo con \"Accesos de Usuarios\"):\r\n" +
                err.what(),
            false);
    }
    // Any accounting connection opened while granting access is closed before returning.
    datos.CerrarBDContabilidad();
    return idEmpresa;
}

}  // namespace ledra
