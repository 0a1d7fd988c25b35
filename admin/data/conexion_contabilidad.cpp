#include "admin/data/conexion_contabilidad.h"

#include <exception>

namespace ledra {

namespace {

const std::vector<std::string> kTransaccionContabilidad{"read_committed", "rec_version", "nowait"};

}  // namespace

ConexionContabilidad::ConexionContabilidad() : tr_(bd_, kTransaccionContabilidad) {}

ConexionContabilidad::ConexionContabilidad(const std::string& ubicacion,
                                           const Credenciales& credenciales)
    : ConexionContabilidad() {
    Abrir(ubicacion, credenciales);
}

// The transaction goes first and rolls back what is active; the database
// then detaches (or, when the server already dropped it, lets it go).
ConexionContabilidad::~ConexionContabilidad() = default;

void ConexionContabilidad::Abrir(const std::string& ubicacion, const Credenciales& credenciales) {
    Cerrar();
    bd_.setLocation(ubicacion);
    bd_.setParams(credenciales.ParametrosConexion());
    bd_.open();
    try {
        tr_.start();
    } catch (...) {
        bd_.close();
        throw;
    }
}

void ConexionContabilidad::Cerrar() {
    std::exception_ptr error;
    if (tr_.active()) {
        try {
            tr_.commit();
        } catch (...) {
            error = std::current_exception();
        }
    }
    // A failed commit leaves the transaction active: closing rolls it back.
    try {
        bd_.close();
    } catch (...) {
        if (!error)
            throw;
        // The commit's error is the one the user must hear of.
    }
    if (error)
        std::rethrow_exception(error);
}

}  // namespace ledra
