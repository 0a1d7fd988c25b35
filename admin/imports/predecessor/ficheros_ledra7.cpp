/*
 * Describes the thirteen export files: for each FicheroLedra7 value, its file name, log name,
 * window box caption and selective-import step text. Descripcion finds an entry by the enum's
 * numeric value, so the table's entries must stay in the enum's order.
 */
#include "admin/imports/predecessor/ficheros_ledra7.h"

namespace ledra {

// Built once on first call as a function-local static. The pointers it holds are to string
// literals, so they stay valid for the whole program.
const std::array<DescripcionFichero, kFicherosLedra7>& FicherosLedra7() {
    using F = FicheroLedra7;
    static const std::array<DescripcionFichero, kFicherosLedra7> ficheros{{
        {F::CtasMayor, "XCTASMAY.TXT", "XCTASMAY.log", " Cuentas de Mayor",
         "Traspasando Cuentas de Mayor"},
        {F::CtasAux, "XSUBCTAS.TXT", "XSUBCTAS.log", " Cuentas Auxiliares",
         "Traspasando Cuentas Auxiliares"},
        {F::Conceptos, "XCONCEPT.TXT", "XCONCEPT.log", " Conceptos", "Traspasando Conceptos"},
        {F::TiposDiario, "XTIPODIA.TXT", "XTIPODIA.log", " Tipos de Diario",
         "Traspasando Tipos de Diario"},
        {F::TiposCartera, "XTIPOCAR.TXT", "XTIPOCAR.log", " Tipos de Cartera",
         "Traspasando Tipos de Cartera"},
        {F::TiposIva, "XTIPOIVA.TXT", "XTIPOIVA.log", " Tipos de Iva", "Traspasando Tipos de Iva"},
        {F::Diario, "XDIARIO.TXT", "XDIARIO.log", " Apuntes de Diario",
         "Traspasando Apuntes del Diario"},
        {F::LibroIva, "XIVA.TXT", "XIVA.log", " Apuntes Libro Iva", "Traspasando el Libro del Iva"},
        {F::Cartera, "XCARTERA.TXT", "XCARTERA.log", " Apuntes Cartera", "Traspasando la Cartera"},
        {F::CuentasExplotacion, "XEXPLOTA.TXT", "XEXPLOTA.log", " Cuentas de Explotación",
         "Traspasando Cuentas de Explotación"},
        {F::TablaAmortizacion, "TABLAMOR.TXT", "TABLAMOR.log", " Tablas de Amortización",
         "Traspasando Tablas de Amortización"},
        {F::Inmovilizado, "INMOVIL.TXT", "INMOVIL.log", " Fichas del Inmovilizado",
         "Traspasando Fichas del Inmovilizado"},
        {F::LineasInmovilizado, "LINMOVIL.TXT", "LINMOVIL.log", " Amortizaciones del Inmov.",
         "Traspasando Amortizaciones del Inmovilizado"},
    }};
    return ficheros;
}

// No range check is made: the enum value is the index, so CtasMayor reads entry 0 and
// LineasInmovilizado entry 12, and each entry must describe the file at its own position.
const DescripcionFichero& Descripcion(FicheroLedra7 f) {
    return FicherosLedra7()[static_cast<std::size_t>(f)];
}

}  // namespace ledra
