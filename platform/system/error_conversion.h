#pragma once

#include <stdexcept>
#include <string>

namespace ledra {

// A text or value that cannot be converted to the type a routine needs
// (a date part that is not a number, a registry value that is not an integer).
class ErrorConversion : public std::runtime_error {
  public:
    explicit ErrorConversion(const std::string& mensaje) : std::runtime_error(mensaje) {}
};

}  // namespace ledra
