/*
 * The file opens only on the first Escribir, so an import without rejected records never creates
 * or truncates its log. Each line is flushed and checked, and lineas_ counts only lines written
 * without error.
 */
#include "admin/imports/registro_errores.h"

#include <stdexcept>

namespace ledra {

RegistroErrores::RegistroErrores(std::filesystem::path fichero, bool anadir)
    : fichero_(std::move(fichero)), anadir_(anadir) {}

void RegistroErrores::Escribir(const std::string& linea) {
    if (!salida_.is_open()) {
        // Binary mode keeps '\n' as written on every platform.
        salida_.open(fichero_, anadir_ ? std::ios::app | std::ios::binary
                                       : std::ios::trunc | std::ios::binary);
        if (!salida_)
            throw std::runtime_error("No se puede escribir el registro de errores " +
                                     fichero_.string());
    }
    salida_ << linea << '\n';
    salida_.flush();
    if (!salida_)
        throw std::runtime_error("No se puede escribir el registro de errores " +
                                 fichero_.string());
    ++lineas_;
}

}  // namespace ledra
