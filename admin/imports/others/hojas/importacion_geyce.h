#pragma once

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "admin/imports/others/hojas/recorrido_filas.h"
#include "platform/readers/fixed_width/lector_ancho_fijo.h"

namespace ledra {

class EscrituraContable;
class RegistroErrores;

// "Importación GEYCE AGP" without its window: the year's accounts and
// journal replaced by those of an accounts file and a journal file of
// fixed-width records. Both files are read and checked whole before the
// year is emptied: a line of the wrong width, or an entry, line, date or
// amount that is not a number, is told with its file and line and nothing
// is changed.
class ImportacionGEYCE {
  public:
    explicit ImportacionGEYCE(ContextoImportacion& ctx);
    ~ImportacionGEYCE();

    int IdTipoDiario = 0;
    int DigitosCuentas = 8;  // the code length, at most 12
    // Logs of rejected lines; empty: next to each file, ".log" added.
    std::filesystem::path FicheroLog;

    // "Iniciar Proceso  ": false, doing nothing, without a journal type.
    // A file that does not exist is left out. FicheroNoValido and
    // readers::ErrorAnchoFijo reach the caller before anything is changed.
    bool IniciarProceso(const std::filesystem::path& cuentas, const std::filesystem::path& diario);

    // The code from a prefix and a suffix (their blanks removed): zeros
    // between them up to DigitosCuentas when they are shorter.
    static std::string DevolverCuentaFiltrada(const std::string& prefijo, const std::string& sufijo,
                                              int digitos);
    // Every pair of consecutive blanks removed, from the left.
    static std::string QuitarDoblesBlancos(std::string s);

    const ResultadoPase& ResultadoCuentas() const { return cuentas_; }
    const ResultadoPase& ResultadoDiario() const { return diario_; }

    // Journal lines are marked with it: a journal imported again without
    // the account file (which empties the year) skips the entries already
    // written and completes the rest.
    static constexpr const char* kMarca = "GEYCE";
    // The user refused to add the journal to the lines the year already
    // had: nothing was written.
    bool Rehusado = false;

    static constexpr std::size_t kAnchoCuentas = 50;
    static constexpr std::size_t kAnchoDiario = 90;

  private:
    void EliminarPredefinidos();
    void CargarSubCuentas(const std::filesystem::path& f);
    void CargarApuntesDiario(const std::filesystem::path& f);
    void ComprobarDiario(const std::filesystem::path& f) const;
    std::filesystem::path Log(const std::filesystem::path& f) const;

    ContextoImportacion& ctx_;
    std::unique_ptr<EscrituraContable> esc_;
    ResultadoPase cuentas_;
    ResultadoPase diario_;
    std::set<int> yaImportados_;
};

}  // namespace ledra
