#pragma once

#include <exception>

namespace ledra {

// Abandons the operation in progress without telling the user anything more
// (what had to be said has been said). The window that started the
// operation catches it and leaves the rows as they are.
struct AbortoSilencioso : std::exception {
    const char* what() const noexcept override { return "operación abandonada"; }
};

}  // namespace ledra
