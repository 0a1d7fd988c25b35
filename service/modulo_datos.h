#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/db/statement.h"
#include "platform/db/transaction.h"
#include "service/datos_servidor.h"
#include "service/protocolo.h"
#include "service/proveedor.h"

namespace ledra::service {

// A server module with its providers (the base of TDatosComunes and
// TDatosPlan). One instance belongs to one session and is used only on that
// session's thread; every dataset of it runs on the session's connection.
//
// Reads run in one read-only, read-committed transaction of the module.
// A statement sent by the client replaces the provider's for that request; it
// must be a single SELECT, so through that transaction it can read but never
// change anything. Changes go through the provider's own statement and table,
// each in a transaction of its own, committed at once.
class ModuloDatos {
  public:
    ModuloDatos(std::string clase, const std::vector<DefinicionProveedor>& proveedores);
    virtual ~ModuloDatos();
    ModuloDatos(const ModuloDatos&) = delete;
    ModuloDatos& operator=(const ModuloDatos&) = delete;

    const std::string& clase() const { return clase_; }
    const DefinicionProveedor* proveedor(std::string_view nombre) const;

    // Binds the module to the session's connection (again when the session
    // has got another one since the last call) and opens it if needed.
    void enlazar(std::shared_ptr<ConexionSesion> conexion);
    // Drops every handle bound to the connection (before it closes).
    void liberar() noexcept;
    // Drops the prepared statements only (an idle session's memory); they
    // are prepared again when next needed.
    void soltarSentencias() noexcept;

    // Reads the provider's rows: the reply body, at most maximoRespuesta bytes
    // (ErrorServicio(Limite) otherwise).
    std::string leer(const Peticion& p, std::size_t maximoRespuesta);
    // Applies the changes of the request one by one, each committed at once.
    // Stops at the first failure; the reply says how many were applied.
    std::string aplicar(const Peticion& p);

  private:
    struct Columna;
    struct Diseno;
    struct Sentencia;

    db::Statement& sentencia(const DefinicionProveedor& def, const std::string& sql,
                             bool delCliente);
    // The prepared statement and its reply header; the provider's own
    // statement is found by the provider, without building a key.
    Sentencia& entrada(const DefinicionProveedor& def, const std::string& sql, bool delCliente);
    const Diseno& diseno(const DefinicionProveedor& def);
    std::set<std::string> columnasAlmacenadas(const std::string& tabla);
    std::vector<std::string> clavePrimaria(const std::string& tabla);
    std::string aplicarCambio(const DefinicionProveedor& def, const Diseno& d, const Cambio& c);
    void comprobarFilaLeida(const DefinicionProveedor& def, db::Transaction& tr,
                            const db::Value* valorClave,
                            const std::vector<std::pair<const Columna*, const db::Value*>>& ajenas);
    std::string aplicarSinEfecto(const DefinicionProveedor& def, const Peticion& p);
    void comprobarDependencias(std::vector<std::string> nombres);

    std::string clase_;
    const std::vector<DefinicionProveedor>& proveedores_;
    // Declared first so that it is released last: every handle below refers
    // to its database.
    std::shared_ptr<ConexionSesion> conexion_;
    std::uint64_t generacion_ = 0;
    std::unique_ptr<db::Transaction> lectura_;
    std::unique_ptr<db::Transaction> escrituraNowait_;
    std::unique_ptr<db::Transaction> escrituraWait_;
    std::map<std::string, std::unique_ptr<Sentencia>> sentencias_;        // provider + "\n" + sql
    std::unordered_map<const DefinicionProveedor*, Sentencia*> propias_;  // in sentencias_
    std::map<const DefinicionProveedor*, std::unique_ptr<Diseno>> disenos_;
    std::map<std::string, std::set<std::string>> almacenadas_;  // by table
};

// The common-data providers of a session.
class TDatosComunes : public ModuloDatos {
  public:
    TDatosComunes() : ModuloDatos("TDatosComunes", proveedoresDatosComunes()) {}
};

// The chart-of-accounts providers of a session.
class TDatosPlan : public ModuloDatos {
  public:
    TDatosPlan() : ModuloDatos("TDatosPlan", proveedoresDatosPlan()) {}
};

}  // namespace ledra::service
