/*
 * Formats local moments as "mm/dd/yyyy hh:mm" and checks day, month and year text by fixed
 * character positions. Parte cuts a field and strips its blanks, Numero parses it, and Entre
 * checks its range.
 */
#include "admin/data/fechas_datos.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <optional>

#include "platform/system/error_conversion.h"
#include "platform/system/fechas.h"

namespace ledra {

namespace {

// Characters [inicio, inicio + n) of s (fewer at its end), without blanks.
std::string Parte(std::string_view s, std::size_t inicio, std::size_t n) {
    std::string r;
    if (inicio < s.size()) {
        for (char c : s.substr(inicio, n)) {
            if (c != ' ') {
                r += c;
            }
        }
    }
    return r;
}

// nullopt for an empty part; throws when it is not a whole number.
std::optional<long> Numero(const std::string& parte) {
    if (parte.empty()) {
        return std::nullopt;
    }
    std::string_view t = parte;
    if (t.starts_with('+')) {
        t.remove_prefix(1);
    }
    long n = 0;
    // "+7" gives 7, while "+", "7a" and "1.5" throw. from_chars accepts a leading '-', so "-3"
    // parses and is left to the range check.
    const auto [fin, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
    if (t.empty() || ec != std::errc() || fin != t.data() + t.size()) {
        throw ErrorConversion("'" + parte + "' no es un valor entero válido");
    }
    return n;
}

bool Entre(const std::optional<long>& n, long minimo, long maximo) {
    return n && *n >= minimo && *n <= maximo;
}

}  // namespace

std::string FiltrarFecha() {
    return FiltrarFecha(AhoraLocal());
}

std::string FiltrarFecha(std::chrono::local_seconds momento) {
    using namespace std::chrono;
    const auto dia = floor<days>(momento);
    const year_month_day f{dia};
    const hh_mm_ss hora{momento - dia};
    char texto[32];
    // Seconds are dropped. Fields are zero-padded, so 9:05 prints as "09:05".
    std::snprintf(texto, sizeof texto, "%02u/%02u/%04d %02d:%02d", static_cast<unsigned>(f.month()),
                  static_cast<unsigned>(f.day()), static_cast<int>(f.year()),
                  static_cast<int>(hora.hours().count()), static_cast<int>(hora.minutes().count()));
    return texto;
}

bool ValidarFecha(std::string_view Fecha) {
    const auto dia = Numero(Parte(Fecha, 0, 2));
    const auto mes = Numero(Parte(Fecha, 3, 2));
    const auto anio = Numero(Parte(Fecha, 6, 4));
    // An empty part gives nullopt, which Entre rejects. A year needs four digits at positions 6-9,
    // so any text shorter than ten characters fails.
    return Entre(dia, 1, 31) && Entre(mes, 1, 12) && Entre(anio, 1901, 9999);
}

}  // namespace ledra
