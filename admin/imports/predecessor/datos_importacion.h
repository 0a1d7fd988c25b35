#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "admin/data/credenciales.h"
#include "admin/imports/importador_datos.h"
#include "admin/imports/predecessor/ficheros_ledra7.h"

namespace ledra {

class AvanceProceso;
class Interaccion;

// The import of the predecessor's export files into one accounting
// database: the state of a run and the order in which the files go. It
// needs no window: the windows, the unattended command line and the tests
// drive it alike, with the Interaccion and the AvanceProceso they have.
//
// Each file is imported over a connection of its own, opened at
// RutaBaseDatosSeleccionada with the session's credentials and closed
// (committing) at its end.
class TDatosImportacion {
  public:
    TDatosImportacion(Credenciales credenciales, Interaccion& ui);

    std::string RutaBaseDatosSeleccionada;
    std::filesystem::path RutaEnlaceN7;
    bool ImportacionTotal = false;
    int IDSYSDBA = 0;
    readers::RegionalSettings Regional = readers::RegionalSettings::spain();
    PoliticaConfirmacion Politica;
    // False: rejected records only go to the logs (no dialog), and nobody
    // is offered the logs at the end (the unattended mode).
    bool PreguntarRechazos = true;
    // Told as each file is finished (the command line writes its line then).
    std::function<void(FicheroLedra7, const ResultadoFichero&)> AlTerminarFichero;

    // The importer of a file. Those of the thirteen files are registered
    // here; another can be put in their place.
    void Registrar(FicheroLedra7 fichero, FabricaImportador fabrica);
    bool Disponible(FicheroLedra7 fichero) const { return fabricas_.count(fichero) > 0; }

    // IDSYSDBA from the selected database.
    void LeerIDSYSDBA();

    // Imports one file of the link folder. Its errors of records go to its
    // log (or to "ErroresTotal.log" in a total import); a missing file, an
    // unreadable one and the journal's refusal (ProcesoAbortado) are
    // thrown, after the records written have been committed. In a total
    // import the journal, VAT-book and portfolio files recalculate the
    // balances after their commit.
    ResultadoFichero ImportarFichero(FicheroLedra7 fichero, AvanceProceso& avance);
    ResultadoFichero ImportarCtasMayor(AvanceProceso& a) {
        return ImportarFichero(FicheroLedra7::CtasMayor, a);
    }
    ResultadoFichero ImportarCtasAux(AvanceProceso& a) {
        return ImportarFichero(FicheroLedra7::CtasAux, a);
    }
    ResultadoFichero ImportarConceptos(AvanceProceso& a) {
        return ImportarFichero(FicheroLedra7::Conceptos, a);
    }
    ResultadoFichero ImportarTiposDiario(AvanceProceso& a) {
        return ImportarFichero(FicheroLedra7::TiposDiario, a);
    }
    ResultadoFichero ImportarTiposCartera(AvanceProceso& a) {
        return ImportarFichero(FicheroLedra7::TiposCartera, a);
    }
    ResultadoFichero ImportarTiposIva(AvanceProceso& a) {
        return ImportarFichero(FicheroLedra7::TiposIva, a);
    }
    ResultadoFichero ImportarDiario(AvanceProceso& a) {
        return ImportarFichero(FicheroLedra7::Diario, a);
    }
    ResultadoFichero ImportarLibroIva(AvanceProceso& a) {
        return ImportarFichero(FicheroLedra7::LibroIva, a);
    }
    ResultadoFichero ImportarCartera(AvanceProceso& a) {
        return ImportarFichero(FicheroLedra7::Cartera, a);
    }
    ResultadoFichero ImportarCuentasExplotacion(AvanceProceso& a) {
        return ImportarFichero(FicheroLedra7::CuentasExplotacion, a);
    }
    ResultadoFichero ImportarTablaAmortizacion(AvanceProceso& a) {
        return ImportarFichero(FicheroLedra7::TablaAmortizacion, a);
    }
    ResultadoFichero ImportarInmovilizado(AvanceProceso& a) {
        return ImportarFichero(FicheroLedra7::Inmovilizado, a);
    }
    ResultadoFichero ImportacionLineasInmovilizado(AvanceProceso& a) {
        return ImportarFichero(FicheroLedra7::LineasInmovilizado, a);
    }

    // PRRECALCULARSALDOSCTAS on a connection of its own, committed.
    void RecalcularSaldos();

    // The selective import of the ticked files, in the window's order, each
    // a stage of avance; a stop ends it after the file in hand. Returns the
    // logs the user asked to see (none when there were none or the user
    // said no).
    std::vector<std::filesystem::path> ImportacionSelectiva(const std::set<FicheroLedra7>& marcadas,
                                                            AvanceProceso& avance);

    // One step of the total import.
    struct PasoTotal {
        FicheroLedra7 fichero;
        const char* nombre;      // shown in the window: "Cuentas de Mayor"
        const char* textoError;  // "Ocurrió un error en el traspaso de cuentas de mayor.\r\n"
        int avance;              // what the gauge grows by
    };
    static const std::vector<PasoTotal>& PasosTotal();
    static constexpr int kMaximoTotal = 190;

    // The total import. alPaso is told of each step before it runs and
    // alTerminarPaso after it; a failing step asks (AvisoError) whether to
    // go on. Returns false when a step was cancelled or the user stopped.
    bool ImportacionTotalFicheros(AvanceProceso& avance,
                                  const std::function<void(const PasoTotal&)>& alPaso,
                                  const std::function<void(const PasoTotal&)>& alTerminarPaso);
    // After the total import: when "ErroresTotal.log" exists, asks whether
    // to see it and gives it when the answer is yes.
    std::vector<std::filesystem::path> ErroresTotalAVer();

    std::filesystem::path FicheroEnlace(const char* nombre) const;
    // The link folder's file named nombre, whatever the case of its letters
    // (the exports come from a system that ignores it); the name as given
    // when there is none.
    std::filesystem::path BuscarEnEnlace(const char* nombre) const;

    const std::map<FicheroLedra7, ResultadoFichero>& Resultados() const { return resultados_; }

  private:
    Credenciales credenciales_;
    Interaccion& ui_;
    std::map<FicheroLedra7, FabricaImportador> fabricas_;
    std::map<FicheroLedra7, ResultadoFichero> resultados_;
};

}  // namespace ledra
