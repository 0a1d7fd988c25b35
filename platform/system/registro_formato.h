#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ledra {

// A value read from the machine-wide settings: null (absent, or of a kind
// other than integer or text), an integer or a text.
using ValorRegistro = std::variant<std::monostate, std::int32_t, std::string>;

// The kinds of registry data a caller may ask to write.
enum class TipoDatoRegistro { Desconocido, Cadena, CadenaExpandible, Entero, Binario };

// The text of a settings file in the layout of a registry export:
//
//   [Software\Vantor\Ledra7 SQL]
//   "Navegador"=dword:00000001
//   "Ruta"="C:\\Ledra7SQL"
//   "Lista"=hex(7):41,00,00,00
//
// Key paths and value names compare without regard to case; a key path may
// start with a backslash and with HKEY_LOCAL_MACHINE\ (or HKLM\). Texts use
// the escapes \\ \" \n \r. Values of any form other than dword:XXXXXXXX and
// "text" are of another kind and read as null. Lines that are not sections
// or values (comments starting with ';' or '#', blanks) are kept as they are.
// Analizar also takes an export as regedit writes it: UTF-16LE with a
// byte-order mark (read as UTF-8 text), and UTF-8 with a byte-order mark.
class DocumentoRegistro {
  public:
    static DocumentoRegistro Analizar(std::string_view texto);

    // A value as it appears in the text: its key and name as written.
    struct Entrada {
        std::string clave;
        std::string nombre;
        ValorRegistro valor;
    };
    // Every value in the order of the text (repeated ones included).
    std::vector<Entrada> Valores() const;

    // Null when the key, the value or its kind does not fit; when a value
    // appears more than once in a key, the last one counts.
    ValorRegistro Leer(std::string_view clave, std::string_view nombre) const;

    // Sets the value in place (its last appearance), else adds it at the end
    // of the key's last section, else adds the section at the end.
    void Escribir(std::string_view clave, std::string_view nombre,
                  const std::variant<std::int32_t, std::string>& valor);

    std::string Texto() const;

  private:
    enum class TipoLinea { Otra, Seccion, Valor };
    struct Linea {
        TipoLinea tipo = TipoLinea::Otra;
        std::string texto;          // as written in the file
        std::string clave;          // section: normalised key path; value: its section's
        std::string nombre;         // value: normalised name
        std::string nombreEscrito;  // value: its name as written
        ValorRegistro valor;
        std::string claveEscrita;  // section and value: the key path as written
    };

    std::vector<Linea> lineas_;
};

}  // namespace ledra
