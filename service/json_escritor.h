#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/db/value.h"

namespace ledra::service {

// Appends compact JSON to a text. The caller places the commas through
// the separador() calls; values are escaped as RFC 8259 asks.
class EscritorJson {
  public:
    std::string& texto() { return texto_; }
    std::size_t size() const { return texto_.size(); }

    EscritorJson& crudo(std::string_view json) {
        texto_ += json;
        return *this;
    }
    EscritorJson& clave(std::string_view nombre);  // "name":
    EscritorJson& cadena(std::string_view utf8);
    EscritorJson& entero(std::int64_t v);
    EscritorJson& real(double v);
    EscritorJson& logico(bool v);
    EscritorJson& nulo();
    // A database value: null, number, text; dates as "yyyy-mm-dd hh:mm:ss[.ffff]";
    // bytes as Base64 text.
    EscritorJson& valor(const db::Value& v);

  private:
    std::string texto_;
};

// "yyyy-mm-dd hh:mm:ss" with ".ffff" when the fraction is not zero.
std::string textoFechaHora(const db::DateTime& f);
// Reads "yyyy-mm-dd[ hh:mm[:ss[.f...]]]" (also with "T" between date and time)
// or "dd/mm/yyyy[ hh:mm[:ss[.f...]]]". Returns false when the text is not one.
bool leerFechaHora(std::string_view texto, db::DateTime& f);

}  // namespace ledra::service
