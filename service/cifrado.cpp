/*
 * Implements the Blowfish-ECB block layout of the configuration file with libgcrypt, along with
 * strict Base64 and the hexadecimal key helpers. cifrar pads the plain bytes into whole 8-byte
 * blocks with a trailing count byte, enciphers them through a short-lived Manejador and
 * Base64-encodes the result. descifrar runs the same steps backwards and rejects any input whose
 * length or count byte does not fit. libgcrypt is initialised lazily, once per process, by the
 * first handle opened. A key file is read line by line up to its first line that is neither blank
 * nor a comment.
 */
#include "service/cifrado.h"

#include <gcrypt.h>

#include <fstream>
#include <mutex>

namespace ledra::service {

namespace {

constexpr std::size_t kBloque = 8;
constexpr char kAlfabeto[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

void iniciarGcrypt() {
    // If the lambda throws, call_once leaves the flag unset and the next call tries again.
    static std::once_flag once;
    std::call_once(once, [] {
        if (!gcry_check_version(GCRYPT_VERSION))
            throw ErrorCifrado("libgcrypt version mismatch");
        // The initialisation-finished control call comes after the other setup calls and before
        // any cipher is opened.
        gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    });
}

// One Blowfish ECB handle with its key, closed when it goes.
class Manejador {
  public:
    explicit Manejador(const ClaveBlowfish& clave) {
        iniciarGcrypt();
        if (gcry_cipher_open(&h_, GCRY_CIPHER_BLOWFISH, GCRY_CIPHER_MODE_ECB, 0) != 0)
            throw ErrorCifrado("Blowfish no está disponible");
        if (gcry_cipher_setkey(h_, clave.data(), clave.size()) != 0) {
            // The handle is closed here because the destructor does not run when the constructor
            // throws.
            gcry_cipher_close(h_);
            throw ErrorCifrado("Clave de cifrado no válida");
        }
    }
    ~Manejador() { gcry_cipher_close(h_); }
    Manejador(const Manejador&) = delete;
    Manejador& operator=(const Manejador&) = delete;

    void cifrar(std::string& datos) const {
        // Works in place on a buffer whose length is always a multiple of the 8-byte block, as the
        // ECB mode requires.
        if (gcry_cipher_encrypt(h_, datos.data(), datos.size(), nullptr, 0) != 0)
            throw ErrorCifrado("Falló el cifrado Blowfish");
    }
    void descifrar(std::string& datos) const {
        if (gcry_cipher_decrypt(h_, datos.data(), datos.size(), nullptr, 0) != 0)
            throw ErrorCifrado("Falló el descifrado Blowfish");
    }

  private:
    gcry_cipher_hd_t h_ = nullptr;
};

int valorBase64(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

int valorHex(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

CifradoBlowfish::CifradoBlowfish(const ClaveBlowfish& clave) : clave_(clave) {}

std::string CifradoBlowfish::cifrarBloques(std::string_view plano) const {
    // Example: 13 plain bytes give completos = 8 and a 16-byte buffer, with bytes 0 to 12 copied,
    // 13 and 14 zero and the last byte 5. A 16-byte input gives 24 bytes, whose last block is all
    // zero with a count of 0.
    const std::size_t completos = plano.size() / kBloque * kBloque;
    std::string datos(completos + kBloque, '\0');
    plano.copy(datos.data(), plano.size());
    datos.back() = static_cast<char>(plano.size() - completos);
    Manejador(clave_).cifrar(datos);
    return datos;
}

std::string CifradoBlowfish::descifrarBloques(std::string_view cifrado) const {
    // Empty input is refused too, since a valid one always holds at least the count block.
    if (cifrado.empty() || cifrado.size() % kBloque != 0)
        throw ErrorCifrado("Invalid file format");
    std::string datos(cifrado);
    Manejador(clave_).descifrar(datos);
    const auto resto = static_cast<unsigned char>(datos.back());
    // cifrarBloques never writes a count of 8 or more, so such a value marks a wrong key or
    // damaged data.
    if (resto >= kBloque)
        throw ErrorCifrado("Invalid file format");
    // Drops the last block except for resto of its bytes: 16 deciphered bytes with a count of 5
    // leave 16 − 8 + 5 = 13.
    datos.resize(datos.size() - kBloque + resto);
    return datos;
}

std::string CifradoBlowfish::cifrar(std::string_view plano) const {
    return codificarBase64(cifrarBloques(plano));
}

std::string CifradoBlowfish::descifrar(std::string_view base64) const {
    return descifrarBloques(decodificarBase64(base64));
}

std::string codificarBase64(std::string_view bytes) {
    std::string out;
    // Four characters for every group of three bytes, counting a partial group as a whole one.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                           static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += kAlfabeto[v >> 18 & 63];
        out += kAlfabeto[v >> 12 & 63];
        out += kAlfabeto[v >> 6 & 63];
        out += kAlfabeto[v & 63];
    }
    const std::size_t resto = bytes.size() - i;
    if (resto > 0) {
        // One trailing byte yields two characters and "==", two bytes yield three characters and
        // "=": "M" becomes "TQ==".
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (resto == 2)
            v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += kAlfabeto[v >> 18 & 63];
        out += kAlfabeto[v >> 12 & 63];
        out += resto == 2 ? kAlfabeto[v >> 6 & 63] : '=';
        out += '=';
    }
    return out;
}

std::string decodificarBase64(std::string_view texto) {
    // Only padded text is accepted, so the length must be a multiple of four; this case uses the
    // same message as a bad character.
    if (texto.size() % 4 != 0)
        throw ErrorCifrado("Invalid Base64 Character");
    std::string out;
    out.reserve(texto.size() / 4 * 3);
    for (std::size_t i = 0; i < texto.size(); i += 4) {
        const bool ultimo = i + 4 == texto.size();
        int v[4];
        int relleno = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = texto[i + k];
            // Padding counts only in the last group and only in its last two places; any character
            // after a '=' throws because relleno is already positive.
            if (c == '=' && ultimo && k >= 2) {
                v[k] = 0;
                ++relleno;
                continue;
            }
            if (relleno > 0 || (v[k] = valorBase64(c)) < 0)
                throw ErrorCifrado("Invalid Base64 Character");
        }
        const unsigned n = static_cast<unsigned>(v[0] << 18 | v[1] << 12 | v[2] << 6 | v[3]);
        // The bits after the last byte must be zero: one text per value.
        if ((relleno == 1 && (n & 0xFF) != 0) || (relleno == 2 && (n & 0xFFFF) != 0))
            throw ErrorCifrado("Invalid Base64 Character");
        // One pad character keeps two bytes, two keep one.
        out += static_cast<char>(n >> 16 & 0xFF);
        if (relleno < 2)
            out += static_cast<char>(n >> 8 & 0xFF);
        if (relleno < 1)
            out += static_cast<char>(n & 0xFF);
    }
    return out;
}

ClaveBlowfish claveDesdeHex(std::string_view hex) {
    ClaveBlowfish clave{};
    // 16 key bytes need exactly 32 digits; valorHex accepts upper and lower case.
    if (hex.size() != clave.size() * 2)
        throw ErrorCifrado("La clave de cifrado debe tener 32 dígitos hexadecimales");
    for (std::size_t i = 0; i < clave.size(); ++i) {
        const int a = valorHex(hex[2 * i]);
        const int b = valorHex(hex[2 * i + 1]);
        if (a < 0 || b < 0)
            throw ErrorCifrado("La clave de cifrado debe tener 32 dígitos hexadecimales");
        // Each byte comes from one digit pair, high digit first: "a5" gives 0xA5.
        clave[i] = static_cast<std::uint8_t>(a << 4 | b);
    }
    return clave;
}

std::string claveAHex(const ClaveBlowfish& clave) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (auto b : clave) {
        // The output is always lower case, so claveDesdeHex(claveAHex(k)) gives k back, though the
        // text may differ in case from what was read.
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
    return out;
}

ClaveBlowfish leerFicheroClave(const std::filesystem::path& fichero) {
    std::ifstream in(fichero);
    if (!in)
        throw ErrorCifrado("No se puede leer el fichero de clave " + fichero.string());
    std::string linea;
    while (std::getline(in, linea)) {
        // Spaces, tabs and carriage returns at either end are ignored, so CRLF files read too.
        // Only the first such line is parsed, and a malformed key there throws without reading
        // further.
        const auto a = linea.find_first_not_of(" \t\r");
        if (a == std::string::npos || linea[a] == '#')
            continue;
        const auto b = linea.find_last_not_of(" \t\r");
        return claveDesdeHex(std::string_view(linea).substr(a, b - a + 1));
    }
    // Reached when every line is blank or a comment, an empty file included.
    throw ErrorCifrado("El fichero de clave " + fichero.string() + " no contiene ninguna clave");
}

}  // namespace ledra::service
