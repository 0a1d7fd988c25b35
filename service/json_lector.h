#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace ledra::service {

// Reads one JSON text (RFC 8259) straight from a frame's body, value by
// value, so that the caller builds only what it uses: members it does not
// want are skipped without being kept. Nesting depth is bounded; texts must
// be valid UTF-8 with no lone surrogate escapes; integers without fraction or
// exponent are kept exactly as 64-bit integers. Every fault throws
// ErrorServicio(TipoError::Protocolo) naming the offset.
class LectorJson {
  public:
    enum class Tipo { Nulo, Logico, Numero, Texto, Arreglo, Objeto };

    explicit LectorJson(std::string_view json, unsigned profundidadMaxima = 16)
        : s_(json), maximo_(profundidadMaxima) {}

    // The type of the value that comes next.
    Tipo siguiente();
    // Reads an object; porMiembro is called with each member's name and must
    // read (or skip) that member's value.
    void objeto(const std::function<void(std::string&& nombre)>& porMiembro);
    // Reads an array; porElemento is called for each element, which it must read.
    void arreglo(const std::function<void(std::size_t indice)>& porElemento);
    std::string texto();
    bool logico();
    void nulo();
    // A number: entero is set and true is returned when it is an integer
    // written without fraction or exponent; otherwise real is set.
    bool numero(std::int64_t& entero, double& real);
    // Skips the next value of any kind, checking its form.
    void saltar();
    // Checks that nothing but white space follows.
    void fin();

    std::size_t posicion() const { return p_; }

  private:
    [[noreturn]] void error(const char* que) const;
    void espacios();
    char mirar();
    void esperar(char c);
    void palabra(std::string_view w);
    void textoEn(std::string* destino);  // nullptr: only checks
    void numeroEn(std::int64_t* entero, double* real, bool* esEntero);
    void entrar();

    std::string_view s_;
    std::size_t p_ = 0;
    unsigned profundidad_ = 0;
    unsigned maximo_;
};

}  // namespace ledra::service
