#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ledra::service {

// A value of the configuration file that cannot be deciphered.
class ErrorCifrado : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

using ClaveBlowfish = std::array<std::uint8_t, 16>;

// Blowfish in ECB mode with a 128-bit key, in the block layout of the
// configuration file: the plain bytes in 8-byte blocks, then one last block
// holding the 0 to 7 remaining bytes, zero-filled, with their count in its
// last byte. The enciphered bytes travel as standard Base64.
class CifradoBlowfish {
  public:
    explicit CifradoBlowfish(const ClaveBlowfish& clave);

    std::string cifrar(std::string_view plano) const;      // -> Base64
    std::string descifrar(std::string_view base64) const;  // throws ErrorCifrado

    // The raw block operations, without Base64.
    std::string cifrarBloques(std::string_view plano) const;
    std::string descifrarBloques(std::string_view cifrado) const;

  private:
    ClaveBlowfish clave_;
};

// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks).
std::string codificarBase64(std::string_view bytes);
// Strict decoding: throws ErrorCifrado("Invalid Base64 Character") on any
// character outside the alphabet or misplaced padding.
std::string decodificarBase64(std::string_view texto);

// The key as 32 hexadecimal digits; throws ErrorCifrado when malformed.
ClaveBlowfish claveDesdeHex(std::string_view hex);
std::string claveAHex(const ClaveBlowfish& clave);

// Reads a key file: the first non-empty, non-comment ("#") line holds the
// 32 hexadecimal digits. Throws ErrorCifrado when the file cannot be read or
// holds no valid key.
ClaveBlowfish leerFicheroClave(const std::filesystem::path& fichero);

// The key used when an installation names no key file. Installations are
// expected to set their own (see docs/service.md); the service logs a
// warning whenever it falls back to this one.
inline constexpr std::string_view kClavePredeterminadaHex = "4c6564726137436c6f75643230313421";

}  // namespace ledra::service
