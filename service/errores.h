#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace ledra::service {

// What went wrong with a request, as the "kind" of an error reply.
enum class TipoError {
    Protocolo,  // the frame or the JSON is malformed: "protocol"
    Peticion,   // well-formed but not a valid request: "request"
    BaseDatos,  // the database refused: "database"
    Conflicto,  // the row to change or delete was not found as sent: "conflict"
    Limite,     // a limit of the service was reached: "limit"
    Interno,    // anything else: "internal"
};

const char* nombreTipoError(TipoError tipo) noexcept;

// An error that goes back to the client as an error reply.
class ErrorServicio : public std::runtime_error {
  public:
    ErrorServicio(TipoError tipo, const std::string& mensaje, std::int64_t codigo = 0)
        : std::runtime_error(mensaje), tipo_(tipo), codigo_(codigo) {}
    TipoError tipo() const noexcept { return tipo_; }
    std::int64_t codigo() const noexcept { return codigo_; }

  private:
    TipoError tipo_;
    std::int64_t codigo_;
};

}  // namespace ledra::service
