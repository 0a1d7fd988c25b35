/*
 * Rolls back a transaction while an error is being handled and passes that error on. When the
 * rollback fails too, it joins both texts.
 */
#include "admin/data/deshacer.h"

#include <exception>
#include <stdexcept>
#include <string>

namespace ledra {

void DeshacerYRelanzar(db::Transaction& tr) {
    // Captured before the inner try, because that try's own catch would replace the current
    // exception.
    const std::exception_ptr primero = std::current_exception();
    try {
        tr.rollbackRetaining();
    } catch (const std::exception& fallo) {
        std::string texto = "error desconocido";
        try {
            std::rethrow_exception(primero);
        } catch (const std::exception& e) {
            texto = e.what();
        } catch (...) {
            // Not an std::exception: its text is unknown, the failed undo is not.
        }
        throw std::runtime_error(
            texto +
            "\r\n\r\nAdemás, no se pudieron deshacer los cambios a medias: " + fallo.what());
    }
    std::rethrow_exception(primero);
}

}  // namespace ledra
