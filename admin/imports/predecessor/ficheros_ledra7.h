#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

namespace ledra {

class TImportadorDatos;
struct ContextoImportacion;

// The export files of the predecessor, in the order of the selective
// import (the order of the window's boxes).
enum class FicheroLedra7 {
    CtasMayor,
    CtasAux,
    Conceptos,
    TiposDiario,
    TiposCartera,
    TiposIva,
    Diario,
    LibroIva,
    Cartera,
    CuentasExplotacion,
    TablaAmortizacion,
    Inmovilizado,
    LineasInmovilizado,
};

constexpr int kFicherosLedra7 = 13;

// What the import knows of one export file.
struct DescripcionFichero {
    FicheroLedra7 fichero;
    const char* nombre;     // "XCTASMAY.TXT"
    const char* log;        // "XCTASMAY.log"
    const char* casilla;    // " Cuentas de Mayor": the window's box
    const char* textoPaso;  // "Traspasando Cuentas de Mayor": the selective import's step
};

const std::array<DescripcionFichero, kFicherosLedra7>& FicherosLedra7();
const DescripcionFichero& Descripcion(FicheroLedra7 f);

// Makes the importer of a file for one run.
using FabricaImportador = std::function<std::unique_ptr<TImportadorDatos>(ContextoImportacion&)>;

}  // namespace ledra
