#pragma once

#include <string>
#include <vector>

namespace ledra::service {

// One named data provider: the dataset's statement and how changes sent back
// to it are applied.
struct DefinicionProveedor {
    std::string nombre;  // the name clients use, e.g. "qEmpresaProvider"
    std::string sql;     // empty: the client must send the statement
    // Table that changes are written to; empty: the provider only reads.
    std::string tabla;
    // Columns that identify the row (names as the statement returns them);
    // empty with a table: the table's primary key.
    std::vector<std::string> claves;
    // Columns of the table itself that are never written. Columns of joined
    // tables and computed columns are never written in any case.
    std::vector<std::string> soloLectura;
    // The row is identified by all of the table's own columns that the
    // statement returns, not only by the key.
    bool compararTodas = false;
    // Columns of joined tables or computed ones that also take part in
    // matching the row (they are never written). They are compared with the
    // row as the provider's own statement returns it, read with parametroFila
    // set to the row's key.
    std::vector<std::string> compararTambien;
    std::string parametroFila;
    // Changes wait for row locks held by others instead of failing at once.
    bool esperarBloqueos = false;
    // A provider without a table whose columns are all computed: changes
    // are accepted and write nothing (deletes are refused, there is no row).
    bool cambiosSinEfecto = false;
};

// The providers of TDatosComunes and of TDatosPlan.
const std::vector<DefinicionProveedor>& proveedoresDatosComunes();
const std::vector<DefinicionProveedor>& proveedoresDatosPlan();

}  // namespace ledra::service
