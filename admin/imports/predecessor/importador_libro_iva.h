#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "admin/imports/importador_datos.h"

namespace ledra {

// The VAT book, "XIVA.TXT": one LIBROIVA record per file record with up to
// three BASESLIBROIVA rows, each record tied to the journal line that
// carries it through the conversion table of the last journal import.
//
// A record is matched by its journal line: importing the file again
// updates the records and rewrites their bases. A record whose journal
// line is not in the conversion table (its line was rejected, or the
// journal of this export was not imported) is stored without line, with a
// note in the log; it is found again by its own series, kind and key among
// the records without line, and tied to its line once a later run knows
// it. An empty base is left out with a note; the record keeps the others.
// VAT types and customer or supplier accounts that the records name and
// the database lacks are created.
class TImportadorLibroIva final : public TImportadorDatos {
  public:
    explicit TImportadorLibroIva(ContextoImportacion& contexto);

  protected:
    void Iniciar() override;
    void ImportarRegistro() override;
    TextosRechazo Rechazo() const override;
    void RegistroDeshecho() override;
    void Terminar() override;
    std::string TextoRegistro() const override;

  private:
    struct Cuenta {
        std::int64_t id = 0;
        std::string nombre;
        int recargo = 0;
        Fila datos;  // the holder's columns of the record
    };
    struct TipoIva {
        std::int64_t id = 0;
        std::string soporReper;
        std::int64_t clase = 0;
        std::string operacion;
        std::int64_t deducible = 0;
        double porcentajeIva = 0;
        double porcentajeRecargo = 0;
        db::Value cuentaIva, cuentaRecargo;
    };

    const Cuenta& BuscarCuenta(const std::string& codigo);
    const TipoIva& BuscarTipo(int base, std::int64_t clase);
    void LeerTipos();

    // Journal line of each (series, kind, key) of the conversion table:
    // the first line in file order.
    std::map<std::tuple<std::int64_t, std::string, std::int64_t>, std::int64_t> conversion_;
    std::map<std::string, Cuenta> cuentas_;
    std::vector<TipoIva> tipos_;
    // What to undo in the caches when the record in hand is rolled back.
    std::vector<std::function<void()>> deshacer_;
    db::Statement* buscarCuenta_ = nullptr;
    db::Statement* insertarCuenta_ = nullptr;
    db::Statement* datosCuenta_ = nullptr;
    db::Statement* buscarRegistro_ = nullptr;
    db::Statement* buscarSinDiario_ = nullptr;
    db::Statement* borrarBases_ = nullptr;
    db::Statement* maximoCodigo_ = nullptr;
    db::Statement* leerTipos_ = nullptr;
    // What the record in hand gave its statement, for its error texts.
    std::string tipox_, soporReper_, definitivo_, serie_, numero_, fecha_, nombreCuenta_,
        contrapartida_;
};

}  // namespace ledra
