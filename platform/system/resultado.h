#pragma once

#include <string>
#include <utility>

namespace ledra {

// Outcome of an operation whose failure the caller shows to the user.
struct Resultado {
    bool ok = true;
    std::string error;  // the reason, empty when ok

    static Resultado Correcto() { return {}; }
    static Resultado Fallo(std::string motivo) { return {false, std::move(motivo)}; }
    explicit operator bool() const { return ok; }
};

}  // namespace ledra
