/*
 * Copies the records the user selects, one kind at a time (ledger accounts, auxiliary accounts,
 * concepts, journal and portfolio types, payment methods, VAT types, balance layouts), from
 * another year's database into the open destination year. ImportarDatos opens both databases and
 * walks the kinds in Secuencia order. For each marked kind, CargarDatos fills RxDatosCopiar with
 * the source's grid rows, and the rejilla callback lets the user tick them. CopiarDatos then runs
 * Copia, whose Rutina finds each row's destination record by code and updates it or inserts it.
 * TipoTabla, RxDatosCopiar, numeroregistros, terminacion and SaldosIniciales_SN are the state
 * these steps hand to one another.
 */
#include "admin/copies/datos_copiar.h"

#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>

#include "components/avance_proceso.h"
#include "components/interaccion.h"
#include "platform/db/database.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"

namespace ledra {

namespace {

using Campos = std::vector<std::pair<std::string, db::Value>>;

// A row read by column name.
class Fila {
  public:
    Fila() = default;
    // Takes every output column's name and value at once, so the row stays usable after the cursor
    // moves on or closes.
    explicit Fila(db::Statement& q) {
        const auto& l = q.outputs();
        for (unsigned i = 0; i < l.size(); ++i)
            valores_.emplace_back(l.column(i).name, q.value(i));
    }
    // Linear search in column order: with "C.*, D.*" a name found in both tables returns the first
    // one. A name the query lacks is a programming error, hence logic_error rather than
    // runtime_error.
    const db::Value& operator[](std::string_view nombre) const {
        for (const auto& [n, v] : valores_)
            if (n == nombre)
                return v;
        throw std::logic_error("La consulta no devuelve la columna " + std::string(nombre));
    }

  private:
    std::vector<std::pair<std::string, db::Value>> valores_;
};

void ponerParametros(db::Statement& q, const Campos& p) {
    for (const auto& [n, v] : p)
        q.setParam(n, v);
}

// Reads at most one row, so the queries that use it put FIRST 1 or a key condition in their SQL.
// Returns nothing when no row matches.
std::optional<Fila> primeraFila(db::Database& bd, db::Transaction& tr, const std::string& sql,
                                const Campos& parametros = {}) {
    db::Statement q(bd, tr, sql);
    ponerParametros(q, parametros);
    q.openCursor();
    if (!q.fetch())
        return std::nullopt;
    Fila f(q);
    q.closeCursor();
    return f;
}

std::vector<Fila> filas(db::Database& bd, db::Transaction& tr, const std::string& sql,
                        const Campos& parametros = {}) {
    db::Statement q(bd, tr, sql);
    ponerParametros(q, parametros);
    q.openCursor();
    std::vector<Fila> r;
    while (q.fetch())
        r.emplace_back(q);
    return r;
}

void ejecutar(db::Database& bd, db::Transaction& tr, const std::string& sql,
              const Campos& parametros = {}) {
    db::Statement q(bd, tr, sql);
    ponerParametros(q, parametros);
    q.execute();
}

// The column names are this file's own constants; the values go as
// parameters.
void insertar(db::Database& bd, db::Transaction& tr, const std::string& tabla,
              const Campos& campos) {
    std::string columnas, valores;
    Campos p;
    for (std::size_t i = 0; i < campos.size(); ++i) {
        const std::string n = "P" + std::to_string(i);
        columnas += (i ? ", " : "") + campos[i].first;
        valores += (i ? ", :" : ":") + n;
        p.emplace_back(n, campos[i].second);
    }
    ejecutar(bd, tr, "INSERT INTO " + tabla + " (" + columnas + ") VALUES (" + valores + ")", p);
}

// Same P0, P1 naming as insertar, with the key bound as :CLAVE so it cannot clash with a column
// parameter.
void actualizar(db::Database& bd, db::Transaction& tr, const std::string& tabla,
                const std::string& clave, int id, const Campos& campos) {
    std::string asignaciones;
    Campos p;
    for (std::size_t i = 0; i < campos.size(); ++i) {
        const std::string n = "P" + std::to_string(i);
        asignaciones += (i ? ", " : "") + campos[i].first + " = :" + n;
        p.emplace_back(n, campos[i].second);
    }
    p.emplace_back("CLAVE", id);
    db::Statement q(bd, tr,
                    "UPDATE " + tabla + " SET " + asignaciones + " WHERE " + clave + " = :CLAVE");
    ponerParametros(q, p);
    q.execute();
    // Zero rows means the record was removed after it was found. The throw makes Bucle undo this
    // record and ask whether to go on.
    if (q.affectedRows() != 1)
        throw std::runtime_error("El registro " + std::to_string(id) + " de " + tabla +
                                 " ya no existe en el destino.");
}

int nuevaClave(db::Database& bd, db::Transaction& tr, const std::string& generador) {
    // The generator value is narrowed to int, which is the type the keys take throughout this
    // file.
    return static_cast<int>(db::generatorValue(bd, tr, generador));
}

// The destination record with the code of a row.
struct Existente {
    // The destination key that an update or a deletion targets.
    int id = 0;
    // Code and name come from the destination, not the source, so the overwrite question shows the
    // record being replaced.
    std::string Codigo;
    std::string Nombre;
};

// What a kind needs from the common loop: the error text's prefix, how to
// find the destination record and how to write it.
struct Rutina {
    std::string prefijo;
    // Appended to the error text in Bucle; only the balance layouts change it.
    std::string finPregunta = "    ¿Desea Continuar?";
    // Finds the destination record with the row's code (and type, for VAT and balances); nothing
    // means escribir must insert.
    std::function<std::optional<Existente>(const FilaCopiar&)> buscar;
    // Gets the grid row and the record buscar found, and updates that record or inserts a new one
    // under a key from the kind's generator.
    std::function<void(const FilaCopiar&, const std::optional<Existente>&)> escribir;
};

// Contact and bank columns of DATOSAUXILIARES, copied with the source's value as is, null
// included.
const char* const kColumnasDatosAux[] = {"NIF_DAT",
                                         "NOMBRE_DAT",
                                         "DOMICILIO_SG_DAT",
                                         "DOMICILIO_VIAPUBLICA_DAT",
                                         "DOMICILIO_ESCALERA_DAT",
                                         "DOMICILIO_PUERTA_DAT",
                                         "TELEFONO1_DAT",
                                         "CODIGOPOSTAL_DAT",
                                         "POBLACION_DAT",
                                         "PROVINCIA_DAT",
                                         "BANCONOMBRE_DAT",
                                         "BANCODOMICILIO_DAT",
                                         "BANCOPOBLACION_DAT",
                                         "BANCOPROVINCIA_DAT",
                                         "BANCOCODIGOPOSTAL_DAT",
                                         "BANCOOBSERVACIONES_DAT",
                                         "CUENTABANCO_DAT",
                                         "CUENTASUCURSAL_DAT",
                                         "CUENTADIGITOCONTROL_DAT",
                                         "CUENTANUMERO_DAT",
                                         "DCIBAN_DAT",
                                         "CODIGOPAISIBAN_DAT",
                                         "CUENTAIBAN_DAT",
                                         "TIPOTRANSFERENCIA_DAT",
                                         "CLAVE_IDENT_PAIS_RESI_DAT",
                                         "CODIGOPAIS_DAT",
                                         "NUM_IDENT_PAIS_RESI_DAT",
                                         "EMAIL_DAT",
                                         "REFERENCIA_CATASTRAL_DAT",
                                         "SWIFT_BIC",
                                         "CODIGO_BIC",
                                         "IBAN_AMPLIACION_CTA",
                                         "IDENTIFICADOR_ADEUDOS_SEPA",
                                         "SUFIJO_DAT"};
// Copied as whole numbers: an empty source value becomes 0.
const char* const kNumerosDatosAux[] = {"DOMICILIO_NUMERO_DAT", "DOMICILIO_PISO_DAT",
                                        "NUMEROVTOS_DAT",       "CONCEPTOORDENNORMA34_DAT",
                                        "CLAVEGASTOS_DAT",      "SITUACION_INMUEBLE_DAT"};
// Opening, closing and prior-year balances; copied as decimals only when SaldosIniciales_SN is
// set, otherwise written as 0.0.
const char* const kSaldosCtaAux[] = {"CIERREDEBE_CTA",       "CIERREHABER_CTA",
                                     "INICIALDEBE_CTA",      "INICIALHABER_CTA",
                                     "SALDONMENOS1DEBE_CTA", "SALDONMENOS1HABER_CTA",
                                     "SALDONMENOS2DEBE_CTA", "SALDONMENOS2HABER_CTA"};
// Yes/no marks of the account, copied as whole numbers.
const char* const kMarcasCtaAux[] = {"RECARGOSN_CTA", "NOINCLUIREN347SN_CTA",
                                     "REGIMENCRITERIOCAJASN_CTA", "CUENTATIPOVARIOSSN_CTA",
                                     "ACTIVAR_CUADERNO_Q43_CTA"};

// One kind copied from the source into the destination.
class Copia {
  public:
    // o_/to_ are only read from the source; every write goes through b_/tb_ on the destination.
    Copia(TDatosCopiar& datos, db::Database& origen, db::Transaction& trOrigen,
          db::Database& destino, db::Transaction& trDestino, AvanceProceso& avance)
        : d_(datos), o_(origen), to_(trOrigen), b_(destino), tb_(trDestino), avance_(avance) {}

    void Ejecutar() {
        // TipoTabla is the kind CargarDatos last loaded, so the grid rows and the routine always
        // belong to the same kind.
        switch (d_.TipoTabla) {
            case kCuentasMayor:
                return Bucle(CuentasMayor());
            case kCuentasAuxiliares:
                return Bucle(CuentasAux());
            case kConceptos:
                return Bucle(Simple("CONCEPTOS", "IDCONCEPTO_CON", "GENIDCONCEPTOS", "CODIGO_CON",
                                    "NOMBRE_CON", "Error al copiar el Concepto: "));
            case kTiposDiario:
                return Bucle(TiposDiario());
            case kTiposCartera:
                return Bucle(Simple("TIPOCARTERA", "IDTIPOCARTERA_TCAR", "GENIDTIPOCARTERA",
                                    "CODIGO_TCAR", "NOMBRE_TCAR",
                                    "Error al copiar el Tipo de Cartera: "));
            case kFormasDePago:
                return Bucle(FormasDePago());
            case kIvaSoportado:
                return Bucle(TiposIva("S"));
            case kIvaRepercutido:
                return Bucle(TiposIva("R"));
            case kBalancesSituacion:
                return Bucle(TiposBalances("S"));
            case kBalancesPerdidasGanancias:
                return Bucle(TiposBalances("P"));
            // A kind with no case here throws before any row is touched.
            default:
                throw std::logic_error("Tipo de datos a copiar desconocido: " +
                                       std::to_string(d_.TipoTabla));
        }
    }

  private:
    // The SQL must alias its columns as ID, CODIGO and NOMBRE, because Fila reads them by those
    // names.
    std::optional<Existente> buscar(const std::string& sql, const Campos& p) {
        auto f = primeraFila(b_, tb_, sql, p);
        if (!f)
            return std::nullopt;
        return Existente{static_cast<int>((*f)["ID"].asInt()), (*f)["CODIGO"].asString(),
                         (*f)["NOMBRE"].asString()};
    }
    // The destination's key of the portfolio type (or auxiliary account)
    // with that code; none when the code is empty or not there.
    std::optional<int> claveDestino(const std::string& sql, const db::Value& codigo) {
        // A null or empty code short-circuits, so an account or payment method with no portfolio
        // type never matches a destination type with an empty code.
        if (codigo.isNull() || codigo.asString().empty())
            return std::nullopt;
        auto f = primeraFila(b_, tb_, sql, {{"PARCODIGO", codigo}});
        if (!f)
            return std::nullopt;
        return static_cast<int>((*f)["ID"].asInt());
    }
    std::optional<int> tipoCarteraDestino(const db::Value& codigo) {
        return claveDestino(
            "SELECT FIRST 1 IDTIPOCARTERA_TCAR AS ID FROM TIPOCARTERA "
            "WHERE CODIGO_TCAR = :PARCODIGO ORDER BY IDTIPOCARTERA_TCAR",
            codigo);
    }

    // The parameters are taken by value and captured with [=], so the lambdas hold their own
    // copies of the table and column names after Simple returns.
    Rutina Simple(std::string tabla, std::string clave, std::string generador, std::string codigo,
                  std::string nombre, std::string prefijo) {
        Rutina r;
        r.prefijo = std::move(prefijo);
        // Among duplicate codes, the one with the lowest key is the match.
        r.buscar = [=, this](const FilaCopiar& f) {
            return buscar("SELECT FIRST 1 " + clave + " AS ID, " + codigo + " AS CODIGO, " +
                              nombre + " AS NOMBRE FROM " + tabla + " WHERE " + codigo +
                              " = :C ORDER BY " + clave,
                          {{"C", f.Codigo}});
        };
        r.escribir = [=, this](const FilaCopiar& f, const std::optional<Existente>& e) {
            // Only code and name are written; an update leaves every other column of the
            // destination record as it was.
            Campos c{{codigo, f.Codigo}, {nombre, f.Nombre}};
            if (e)
                actualizar(b_, tb_, tabla, clave, e->id, c);
            else {
                c.emplace_back(clave, nuevaClave(b_, tb_, generador));
                insertar(b_, tb_, tabla, c);
            }
        };
        return r;
    }

    Rutina CuentasMayor() {
        // Reuses Simple's lookup by code and replaces only the writer, to add the conversion code.
        Rutina r = Simple("CUENTASMAYOR", "IDCUENTASMAYOR_MAY", "GENIDCUENTASMAYOR", "CODIGO_MAY",
                          "NOMBRE_MAY", "Error al copiar la Cuentas de Mayor: ");
        r.escribir = [this](const FilaCopiar& f, const std::optional<Existente>& e) {
            Campos c{{"CODIGO_MAY", f.Codigo},
                     {"NOMBRE_MAY", f.Nombre},
                     {"CODIGOCONVERSION_MAY", f.CodConver}};
            if (e)
                actualizar(b_, tb_, "CUENTASMAYOR", "IDCUENTASMAYOR_MAY", e->id, c);
            else {
                c.emplace_back("IDCUENTASMAYOR_MAY", nuevaClave(b_, tb_, "GENIDCUENTASMAYOR"));
                insertar(b_, tb_, "CUENTASMAYOR", c);
            }
        };
        return r;
    }

    Rutina TiposDiario() {
        Rutina r = Simple("TIPODIARIO", "IDTIPODIARIO_TDIA", "GENIDTIPODIARIO", "CODIGO_TDIA",
                          "NOMBRE_TDIA", "Error al copiar el Tipo de Diario: ");
        r.escribir = [this](const FilaCopiar& f, const std::optional<Existente>& e) {
            // The journal's type is not in the grid row, so it is read from the source by the
            // source key.
            auto o = primeraFila(o_, to_,
                                 "SELECT TIPODIARIO_TDIA FROM TIPODIARIO "
                                 "WHERE IDTIPODIARIO_TDIA = :ID",
                                 {{"ID", f.ID}});
            if (!o)
                throw std::runtime_error("El registro ya no existe en el origen.");
            Campos c{{"CODIGO_TDIA", f.Codigo},
                     {"NOMBRE_TDIA", f.Nombre},
                     {"TIPODIARIO_TDIA", (*o)["TIPODIARIO_TDIA"].asInt()}};
            if (e)
                actualizar(b_, tb_, "TIPODIARIO", "IDTIPODIARIO_TDIA", e->id, c);
            else {
                c.emplace_back("IDTIPODIARIO_TDIA", nuevaClave(b_, tb_, "GENIDTIPODIARIO"));
                insertar(b_, tb_, "TIPODIARIO", c);
            }
        };
        return r;
    }

    Rutina FormasDePago() {
        Rutina r = Simple("FORMASPAGO", "IDFORMASPAGO", "GENIDFORMASPAGO", "CODIGO", "NOMBRE",
                          "Error al copiar la Forma de Pago: ");
        r.escribir = [this](const FilaCopiar& f, const std::optional<Existente>& e) {
            auto o = primeraFila(o_, to_,
                                 "SELECT F.*, T.CODIGO_TCAR FROM FORMASPAGO F "
                                 "LEFT JOIN TIPOCARTERA T ON T.IDTIPOCARTERA_TCAR = "
                                 "F.ID_TIPOCARTERA WHERE F.IDFORMASPAGO = :ID",
                                 {{"ID", f.ID}});
            if (!o)
                throw std::runtime_error("El registro ya no existe en el origen.");
            Campos c;
            // On update, these columns overwrite the destination's values, including nulls from
            // the source.
            for (const char* n :
                 {"CODIGO", "NOMBRE", "NUMEROVENCIMIENTOS", "USUARIOALTA", "INTERVALOVENCIMIENTOS",
                  "DIASPRIMERVENCIMIENTO", "USAR_EN_COMPRAS_SN", "USAR_EN_VENTAS_SN",
                  "OBSERVACIONES", "FECHAALTA"})
                c.emplace_back(n, (*o)[n]);
            // The portfolio type is the destination's one of the same code:
            // the source's key means nothing in another database.
            auto tipo = tipoCarteraDestino((*o)["CODIGO_TCAR"]);
            // A code with no match in the destination leaves the payment method with no portfolio
            // type (null), even when updating.
            c.emplace_back("ID_TIPOCARTERA", tipo ? db::Value(*tipo) : db::Value());
            if (e)
                actualizar(b_, tb_, "FORMASPAGO", "IDFORMASPAGO", e->id, c);
            else {
                c.emplace_back("IDFORMASPAGO", nuevaClave(b_, tb_, "GENIDFORMASPAGO"));
                insertar(b_, tb_, "FORMASPAGO", c);
            }
        };
        return r;
    }

    Rutina TiposIva(std::string tipo) {
        Rutina r;
        r.prefijo = "Error al copiar el Tipo de Iva: ";
        // A supported and a charged VAT type can share a code; the S/R filter keeps them apart.
        r.buscar = [=, this](const FilaCopiar& f) {
            return buscar(
                "SELECT FIRST 1 IDTABLAIVA_IVA AS ID, CODIGO_IVA AS CODIGO, NOMBRE_IVA "
                "AS NOMBRE FROM TABLAIVA WHERE CODIGO_IVA = :C AND SOPOR_REPER_IVA = "
                ":T ORDER BY IDTABLAIVA_IVA",
                {{"C", f.Codigo}, {"T", tipo}});
        };
        r.escribir = [this](const FilaCopiar& f, const std::optional<Existente>& e) {
            auto o = primeraFila(o_, to_,
                                 "SELECT I.*, C.CODIGO_CTA FROM TABLAIVA I LEFT JOIN "
                                 "CUENTASAUXILIARES C ON I.ID_CUENTAIVACEE_IVA = "
                                 "C.IDCUENTASAUXILIARES_CTA WHERE I.IDTABLAIVA_IVA = :ID",
                                 {{"ID", f.ID}});
            if (!o)
                throw std::runtime_error("El registro ya no existe en el origen.");
            Campos c;
            for (const char* n :
                 {"CODIGO_IVA", "NOMBRE_IVA", "SOPOR_REPER_IVA", "PORCENTAJEIVA_IVA",
                  "PORCENTAJERECARGO_IVA", "CUENTAIVA_IVA", "CUENTARECARGO_IVA", "CLASEIVA_IVA",
                  "OPERACIONIVA_IVA", "DEDUCIBLESN_IVA", "RECARGOSN_IVA", "FECHAALTA_IVA",
                  "CONTRAPARTIDA_IVA", "CUENTAIVACEE_IVA"})
                c.emplace_back(n, (*o)[n]);
            // The modification date is the copy time, not the source's.
            c.emplace_back("FECHAMODIFICACION_IVA", db::DateTime::now());
            // The linked account is looked up by code among the destination's auxiliary accounts.
            // When the source has none, or the code is missing there, the column is left out, so
            // an update keeps the destination's link and an insert gets the column's default.
            if (!(*o)["ID_CUENTAIVACEE_IVA"].isNull()) {
                auto cta = claveDestino(
                    "SELECT FIRST 1 IDCUENTASAUXILIARES_CTA AS ID FROM "
                    "CUENTASAUXILIARES WHERE CODIGO_CTA = :PARCODIGO "
                    "ORDER BY IDCUENTASAUXILIARES_CTA",
                    (*o)["CODIGO_CTA"]);
                if (cta)
                    c.emplace_back("ID_CUENTAIVACEE_IVA", *cta);
            }
            if (e)
                actualizar(b_, tb_, "TABLAIVA", "IDTABLAIVA_IVA", e->id, c);
            else {
                c.emplace_back("IDTABLAIVA_IVA", nuevaClave(b_, tb_, "GENIDTABLAIVA"));
                insertar(b_, tb_, "TABLAIVA", c);
            }
        };
        return r;
    }

    Rutina TiposBalances(std::string tipo) {
        Rutina r;
        r.prefijo = "Error al copiar el Tipo de Balance: ";
        r.finPregunta = "  ¿Desea Continuar?";
        r.buscar = [=, this](const FilaCopiar& f) {
            return buscar(
                "SELECT FIRST 1 IDTIPOSBALANCES_TIPB AS ID, CODIGO_TIPB AS CODIGO, "
                "NOMBRE_TIPB AS NOMBRE FROM TIPOSBALANCES WHERE CODIGO_TIPB = :C AND "
                "TIPO_TIPB = :T ORDER BY IDTIPOSBALANCES_TIPB",
                {{"C", f.Codigo}, {"T", tipo}});
        };
        r.escribir = [=, this](const FilaCopiar& f, const std::optional<Existente>& e) {
            Campos c{{"CODIGO_TIPB", f.Codigo}, {"NOMBRE_TIPB", f.Nombre}, {"TIPO_TIPB", tipo}};
            // id is the destination layout key, found or new, that the lines copied below hang
            // under.
            int id;
            if (e) {
                id = e->id;
                actualizar(b_, tb_, "TIPOSBALANCES", "IDTIPOSBALANCES_TIPB", id, c);
            } else {
                id = nuevaClave(b_, tb_, "GENIDTIPOSBALANCES");
                c.emplace_back("IDTIPOSBALANCES_TIPB", id);
                insertar(b_, tb_, "TIPOSBALANCES", c);
            }
            // The lines of the type are replaced by the source's; their
            // accounts go with them (the key cascades).
            ejecutar(b_, tb_, "DELETE FROM BALANCES WHERE ID_TIPOSBALANCES_BAL = :ID",
                     {{"ID", id}});
            // Lines are inserted in the source's layout order, each under a new key. Each line's
            // accounts are read by the source line key but written under the new one (linea).
            for (const Fila& l :
                 filas(o_, to_,
                       "SELECT * FROM BALANCES WHERE ID_TIPOSBALANCES_BAL = :PARID ORDER BY "
                       "ACTIVO_PASIVO_BAL,GRUPO_BAL,SUBGRUPO_BAL,TITULO_BAL,SUBTITULO_BAL,"
                       "ORDEN_BAL",
                       {{"PARID", f.ID}})) {
                const int linea = nuevaClave(b_, tb_, "GENIDBALANCES");
                Campos cl{{"IDBALANCES_BAL", linea}, {"ID_TIPOSBALANCES_BAL", id}};
                for (const char* n : {"ACTIVO_PASIVO_BAL", "SUBTITULO_BAL", "GRUPO_BAL",
                                      "NOMBRE_BAL", "SIGNOCUENTA_BAL", "TITULO_BAL", "SUBGRUPO_BAL",
                                      "ORDEN_BAL", "ORDENROMAN_BAL"})
                    cl.emplace_back(n, l[n]);
                // A null formula is left out, so the column gets its default.
                if (!l["FORMULA_BAL"].isNull())
                    cl.emplace_back("FORMULA_BAL", l["FORMULA_BAL"]);
                insertar(b_, tb_, "BALANCES", cl);
                for (const Fila& a :
                     filas(o_, to_,
                           "SELECT CUENTABALANCE_CBA, MANUALAUTO_CBA FROM CUENTASBALANCES "
                           "WHERE ID_BALANCES_CBA = :PARID ORDER BY IDCUENTASBALANCES_CBA",
                           {{"PARID", l["IDBALANCES_BAL"]}}))
                    insertar(
                        b_, tb_, "CUENTASBALANCES",
                        {{"IDCUENTASBALANCES_CBA", nuevaClave(b_, tb_, "GENIDCUENTASBALANCES")},
                         {"ID_BALANCES_CBA", linea},
                         {"CUENTABALANCE_CBA", a["CUENTABALANCE_CBA"]},
                         {"MANUALAUTO_CBA", a["MANUALAUTO_CBA"]}});
            }
        };
        return r;
    }

    // The contact and bank data of an auxiliary account.
    Campos DatosAux(const Fila& o) {
        // Only columns DATOSAUXILIARES holds; the caller adds the keys.
        Campos c;
        for (const char* n : kColumnasDatosAux)
            c.emplace_back(n, o[n]);
        for (const char* n : kNumerosDatosAux)
            c.emplace_back(n, o[n].asInt());
        // The portfolio column is added only when a destination type matches the code. Otherwise
        // an update keeps its current value and an insert gets the default.
        if (auto tipo = tipoCarteraDestino(o["CODIGO_TCAR"]))
            c.emplace_back("ID_TIPOCARTERA_DAT", *tipo);
        return c;
    }

    Rutina CuentasAux() {
        Rutina r;
        r.prefijo = "Error al copiar la Cta Aux: ";
        r.buscar = [this](const FilaCopiar& f) {
            return buscar(
                "SELECT FIRST 1 IDCUENTASAUXILIARES_CTA AS ID, CODIGO_CTA AS CODIGO, "
                "NOMBRE_CTA AS NOMBRE FROM CUENTASAUXILIARES WHERE CODIGO_CTA = :C "
                "ORDER BY IDCUENTASAUXILIARES_CTA",
                {{"C", f.Codigo}});
        };
        r.escribir = [this](const FilaCopiar& f, const std::optional<Existente>& e) {
            auto o = primeraFila(o_, to_,
                                 "SELECT C.*, D.*, T.CODIGO_TCAR FROM CUENTASAUXILIARES C "
                                 "LEFT JOIN DATOSAUXILIARES D ON D.ID_CUENTASAUXILIARES_DAT = "
                                 "C.IDCUENTASAUXILIARES_CTA LEFT JOIN TIPOCARTERA T ON "
                                 "T.IDTIPOCARTERA_TCAR = D.ID_TIPOCARTERA_DAT "
                                 "WHERE C.IDCUENTASAUXILIARES_CTA = :ID",
                                 {{"ID", f.ID}});
            if (!o)
                throw std::runtime_error("El registro ya no existe en el origen.");
            // The code is not in the update list: records are matched by code, so it already
            // agrees.
            Campos c{{"NOMBRE_CTA", (*o)["NOMBRE_CTA"]}};
            for (const char* n : kMarcasCtaAux)
                c.emplace_back(n, (*o)[n].asInt());
            for (const char* n : {"ED_ID_GRUPOGASTOS_CTA", "ED_ID_SUBGRUPOGASTOS_CTA",
                                  "CUENTACONTRAPARTIDA_CTA", "CUENTAARRENDAMIENTOS_CTA"})
                c.emplace_back(n, (*o)[n]);
            for (const char* n : kSaldosCtaAux)
                c.emplace_back(n, d_.SaldosIniciales_SN ? (*o)[n].asDouble() : 0.0);
            // The source account's data row exists exactly when the left join found one, i.e. its
            // key is not null.
            const bool conDatos = !(*o)["IDDATOSAUXILIARES_DAT"].isNull();
            if (e) {
                actualizar(b_, tb_, "CUENTASAUXILIARES", "IDCUENTASAUXILIARES_CTA", e->id, c);
                // The destination's data row is found by the matched account key, lowest key first
                // when there are several.
                auto datos = primeraFila(b_, tb_,
                                         "SELECT FIRST 1 IDDATOSAUXILIARES_DAT FROM "
                                         "DATOSAUXILIARES WHERE ID_CUENTASAUXILIARES_DAT = :ID "
                                         "ORDER BY IDDATOSAUXILIARES_DAT",
                                         {{"ID", e->id}});
                // Four cases: the source has no data and the destination does, so it is deleted;
                // both have it, so it is updated; only the source has it, so it is inserted;
                // neither, so nothing happens.
                if (!conDatos && datos)
                    ejecutar(b_, tb_,
                             "DELETE FROM DATOSAUXILIARES WHERE IDDATOSAUXILIARES_DAT = "
                             ":OLD_IDDATOSAUXILIARES_DAT",
                             {{"OLD_IDDATOSAUXILIARES_DAT", (*datos)["IDDATOSAUXILIARES_DAT"]}});
                else if (conDatos && datos)
                    actualizar(b_, tb_, "DATOSAUXILIARES", "IDDATOSAUXILIARES_DAT",
                               static_cast<int>((*datos)["IDDATOSAUXILIARES_DAT"].asInt()),
                               DatosAux(*o));
                else if (conDatos)
                    nuevosDatosAux(e->id, *o);
            } else {
                const int id = nuevaClave(b_, tb_, "GENIDCUENTASAUXILIARES");
                c.emplace_back("IDCUENTASAUXILIARES_CTA", id);
                // The code goes in only on insert, since this is the only path that creates the
                // account.
                c.emplace_back("CODIGO_CTA", f.Codigo);
                insertar(b_, tb_, "CUENTASAUXILIARES", c);
                if (conDatos)
                    nuevosDatosAux(id, *o);
            }
        };
        return r;
    }
    // Writes a new data row under its own generated key, tied to the account key given.
    void nuevosDatosAux(int cuenta, const Fila& o) {
        Campos c = DatosAux(o);
        c.emplace_back("IDDATOSAUXILIARES_DAT", nuevaClave(b_, tb_, "GENIDDATOSAUXILIARES"));
        c.emplace_back("ID_CUENTASAUXILIARES_DAT", cuenta);
        insertar(b_, tb_, "DATOSAUXILIARES", c);
    }

    // The common loop: each selected row under a savepoint, the kind
    // committed at the end.
    void Bucle(const Rutina& r) {
        // The "to all" answers last for the whole kind. continuar becomes false when the user
        // declines to continue after an error.
        bool sobreescribirTodo = false, saltarTodo = false, continuar = true;
        // The three savepoint statements are prepared once and reused for every row.
        db::Statement marcar(b_, tb_, "SAVEPOINT COPIA_REGISTRO");
        db::Statement liberar(b_, tb_, "RELEASE SAVEPOINT COPIA_REGISTRO");
        db::Statement deshacer(b_, tb_, "ROLLBACK TO SAVEPOINT COPIA_REGISTRO");
        try {
            for (const FilaCopiar& f : d_.RxDatosCopiar) {
                // Both stops are checked before each row, so a cancel keeps the records already
                // written and still reaches the commit.
                if (!continuar || avance_.cancelado())
                    break;
                // Progress moves for every row, including unselected ones, because CopiarDatos
                // sets its total to all grid rows.
                avance_.paso();
                // Only rows whose selection mark is exactly 1 are copied.
                if (f.Seleccionado != 1)
                    continue;
                avance_.texto(f.Codigo + "   " + f.Nombre);
                marcar.execute();
                try {
                    auto e = r.buscar(f);
                    bool escribir = true;
                    if (e && saltarTodo)
                        escribir = false;
                    else if (e && !sobreescribirTodo) {
                        // Four buttons: 1 overwrites this record, 3 overwrites it and every later
                        // one, 4 skips it and every later one that exists. Any other answer skips
                        // only this one. Records with no match are written without asking.
                        switch (d_.MensajeAviso("El Registro ya existe",
                                                "El Registro: \"" + e->Codigo + "   " + e->Nombre +
                                                    "\" se va a sobreescribir ¿Desea "
                                                    "Sobreescribirlo?",
                                                4, "Peligro")) {
                            case 1:
                                break;
                            case 3:
                                sobreescribirTodo = true;
                                break;
                            case 4:
                                saltarTodo = true;
                                escribir = false;
                                break;
                            default:
                                escribir = false;
                                break;  // "No", or closed
                        }
                    }
                    if (escribir) {
                        r.escribir(f, e);
                        // Counts records written, not rows visited, so skipped and failed rows are
                        // not counted.
                        ++d_.numeroregistros;
                    }
                    liberar.execute();
                } catch (const std::exception& ex) {
                    // Nothing of the record stays; a failed undo ends the kind.
                    deshacer.execute();
                    // The savepoint is released after rolling back to it, so the next row's
                    // SAVEPOINT starts clean.
                    liberar.execute();
                    d_.terminacion = false;
                    // Two buttons; any answer but 1 stops the kind after this row. Rows already
                    // written are still committed.
                    if (d_.MensajeAviso("Error al Copiar",
                                        r.prefijo + f.Codigo + "   " + f.Nombre +
                                            "Error : " + ex.what() + r.finPregunta,
                                        2, "Stop") != 1)
                        continuar = false;
                }
            }
            // Commits every record kept for this kind, with the transaction left open for the next
            // kind.
            tb_.commitRetaining();
        } catch (...) {
            d_.terminacion = false;
            d_.numeroregistros = 0;
            tb_.rollbackRetaining();
            throw;
        }
    }

    TDatosCopiar& d_;
    db::Database& o_;
    db::Transaction& to_;
    db::Database& b_;
    db::Transaction& tb_;
    AvanceProceso& avance_;
};

// The grid query of each kind: key, code, name (and conversion code).
std::string ConsultaRejilla(int tabla) {
    // Each query aliases its columns as ID, CODIGO and NOMBRE, which CargarDatos reads by name.
    // The two VAT kinds and the two balance kinds share a table and differ only in the type
    // letter.
    switch (tabla) {
        case kCuentasMayor:
            return "SELECT IDCUENTASMAYOR_MAY AS ID, CODIGO_MAY AS CODIGO, NOMBRE_MAY AS NOMBRE, "
                   "CODIGOCONVERSION_MAY AS CODCONVER FROM CUENTASMAYOR ORDER BY CODIGO_MAY";
        case kCuentasAuxiliares:
            return "SELECT IDCUENTASAUXILIARES_CTA AS ID, CODIGO_CTA AS CODIGO, NOMBRE_CTA AS "
                   "NOMBRE FROM CUENTASAUXILIARES ORDER BY CODIGO_CTA";
        case kConceptos:
            return "SELECT IDCONCEPTO_CON AS ID, CODIGO_CON AS CODIGO, NOMBRE_CON AS NOMBRE FROM "
                   "CONCEPTOS ORDER BY CODIGO_CON";
        case kTiposDiario:
            return "SELECT IDTIPODIARIO_TDIA AS ID, CODIGO_TDIA AS CODIGO, NOMBRE_TDIA AS NOMBRE "
                   "FROM TIPODIARIO ORDER BY CODIGO_TDIA";
        case kTiposCartera:
            return "SELECT IDTIPOCARTERA_TCAR AS ID, CODIGO_TCAR AS CODIGO, NOMBRE_TCAR AS NOMBRE "
                   "FROM TIPOCARTERA ORDER BY CODIGO_TCAR";
        case kIvaSoportado:
        case kIvaRepercutido:
            return std::string(
                       "SELECT IDTABLAIVA_IVA AS ID, CODIGO_IVA AS CODIGO, NOMBRE_IVA AS "
                       "NOMBRE FROM TABLAIVA WHERE SOPOR_REPER_IVA = \"") +
                   (tabla == kIvaSoportado ? "S" : "R") + "\" ORDER BY CODIGO_IVA";
        case kBalancesSituacion:
        case kBalancesPerdidasGanancias:
            return std::string(
                       "SELECT IDTIPOSBALANCES_TIPB AS ID, CODIGO_TIPB AS CODIGO, "
                       "NOMBRE_TIPB AS NOMBRE FROM TIPOSBALANCES WHERE TIPO_TIPB = \"") +
                   (tabla == kBalancesSituacion ? "S" : "P") + "\" ORDER BY CODIGO_TIPB";
        case kFormasDePago:
            return "SELECT IDFORMASPAGO AS ID, CODIGO, NOMBRE FROM FORMASPAGO ORDER BY CODIGO";
        default:
            // An unknown kind throws before CargarDatos changes any state.
            throw std::logic_error("Tipo de datos a copiar desconocido: " + std::to_string(tabla));
    }
}

}  // namespace

// Every message and question goes through ui_.
TDatosCopiar::TDatosCopiar(Interaccion& ui) : ui_(ui) {}

TDatosCopiar::~TDatosCopiar() {
    try {
        BDEjercicioACopiar.Cerrar();
    } catch (const std::exception&) {
        // Nothing is written through the source: a failed commit there
        // loses nothing, and a destructor must not throw.
    }
}

bool TDatosCopiar::AbrirBDEjercicioACopiar(const std::string& Ruta,
                                           const Credenciales& credenciales) {
    // Closing first also empties RxDatosCopiar, so no grid rows from the previous source stay
    // behind.
    CerrarBDEjercicioACopiar();
    try {
        BDEjercicioACopiar.Abrir(Ruta, credenciales);
    } catch (const std::exception& e) {
        ui_.mensaje(std::string("Error al Conectar a la Base de Datos ") + e.what());
    }
    // The result is whether the database is open, not whether Abrir threw. After a failure the
    // user sees the error text first and then this notice.
    if (BDEjercicioACopiar.Abierta())
        return true;
    ui_.mensaje("Atención, No se consiguió conectar a la Base de Datos");
    return false;
}

void TDatosCopiar::CerrarBDEjercicioACopiar() {
    // Cleared before closing, so the grid is empty even when the close fails.
    RxDatosCopiar.clear();
    try {
        BDEjercicioACopiar.Cerrar();
    } catch (const std::exception&) {
        ui_.mensaje("Error al cerrar la Base de Datos");
    }
}

void TDatosCopiar::CargarDatos(int Tabla) {
    // The query is built before TipoTabla changes, so an unknown kind leaves the state untouched.
    const std::string sql = ConsultaRejilla(Tabla);
    TipoTabla = Tabla;
    RxDatosCopiar.clear();
    db::Statement q(BDEjercicioACopiar.BD(), BDEjercicioACopiar.Transaccion(), sql);
    q.openCursor();
    while (q.fetch()) {
        FilaCopiar f;
        f.ID = static_cast<int>(q.value("ID").asInt());
        f.Codigo = q.value("CODIGO").asString();
        f.Nombre = q.value("NOMBRE").asString();
        // Only the ledger accounts' query has CODCONVER; reading it for another kind would fail.
        if (Tabla == kCuentasMayor)
            f.CodConver = q.value("CODCONVER").asString();
        RxDatosCopiar.push_back(std::move(f));
    }
    // Loading resets the outcome, so a failure from the previous kind does not carry over.
    terminacion = true;
}

void TDatosCopiar::CopiarDatos(ConexionContabilidad& destino, AvanceProceso& avance) {
    // Counters are reset before the checks, so a throw here reports 0 records and success to
    // whoever reads them.
    numeroregistros = 0;
    terminacion = true;
    if (!BDEjercicioACopiar.Abierta())
        throw std::runtime_error("Primero debe de elegir una Empresa y Ejercicio para copiar");
    if (!destino.Abierta())
        throw std::runtime_error("La base de datos de destino no está abierta.");
    // The total is every grid row, matching the one step per row that Bucle takes.
    avance.iniciar(Titulo(TipoTabla), static_cast<int>(RxDatosCopiar.size()));
    Copia(*this, BDEjercicioACopiar.BD(), BDEjercicioACopiar.Transaccion(), destino.BD(),
          destino.Transaccion(), avance)
        .Ejecutar();
    // Reached only on success. On a throw, ImportarDatos ends the progress itself.
    avance.terminar();
}

const std::vector<int>& TDatosCopiar::Secuencia() {
    // Accounts first, so that the VAT types copied later in the same run
    // find the auxiliary accounts they refer to.
    static const std::vector<int> orden{kCuentasMayor,      kCuentasAuxiliares,
                                        kConceptos,         kTiposDiario,
                                        kTiposCartera,      kFormasDePago,
                                        kIvaSoportado,      kIvaRepercutido,
                                        kBalancesSituacion, kBalancesPerdidasGanancias};
    return orden;
}

std::optional<std::vector<TDatosCopiar::Resultado>> TDatosCopiar::ImportarDatos(
    ConexionContabilidad& destino, const std::string& RutaDestino, const std::string& RutaOrigen,
    const Credenciales& credenciales, const std::set<int>& marcados,
    const std::function<Rejilla(TDatosCopiar&)>& rejilla, AvanceProceso& avance) {
    try {
        // An open destination at another location is reopened at RutaDestino; one already at that
        // location is reused as is.
        if (!destino.Abierta() || destino.Ubicacion() != RutaDestino)
            destino.Abrir(RutaDestino, credenciales);
    } catch (const std::exception&) {
        ui_.mensaje("Error en: " + RutaDestino + " Asegurese de que el enlace es correcto");
        return std::nullopt;
    }
    // Each of these checks returns nothing, meaning no kind was attempted, unlike an empty result,
    // which means no marked kind was copied.
    if (RutaOrigen.empty()) {
        ui_.mensaje("Primero debe de elegir una Empresa y Ejercicio para copiar");
        return std::nullopt;
    }
    if (RutaOrigen == RutaDestino) {
        ui_.mensaje("El ejercicio de Destino y el de Origen no pueden ser el mismo");
        return std::nullopt;
    }
    if (!AbrirBDEjercicioACopiar(RutaOrigen, credenciales)) {
        ui_.mensaje("Error en: " + RutaOrigen + ", asegurese de que el enlace es correcto");
        return std::nullopt;
    }
    std::vector<Resultado> r;
    for (int tabla : Secuencia()) {
        // Kinds are taken in Secuencia order whatever order the caller marked them in.
        if (!marcados.count(tabla))
            continue;
        // Asked once per run, just before the auxiliary accounts. Answering yes (set to zero)
        // clears SaldosIniciales_SN, and kSaldosCtaAux are then written as 0.0.
        if (tabla == kCuentasAuxiliares)
            SaldosIniciales_SN =
                !ui_.preguntarSiNo("¿ Poner Saldos Iniciales, N-1 y Cierre a Cero ?");
        try {
            CargarDatos(tabla);
            // Reset again after loading, so a grid closed without copying reports 0 records and
            // success.
            numeroregistros = 0;
            terminacion = true;
            // The callback shows the grid for the user to tick rows. CancelarTodo stops with no
            // result for this kind, Iniciar copies, and any other choice records this kind with
            // nothing copied.
            const Rejilla eleccion = rejilla(*this);
            if (eleccion == Rejilla::CancelarTodo)
                break;
            if (eleccion == Rejilla::Iniciar)
                CopiarDatos(destino, avance);
            r.push_back({tabla, numeroregistros, terminacion});
        } catch (const std::exception& e) {
            // The kind was undone as a whole: nothing of it stays.
            avance.terminar();
            ui_.mensaje("Error al copiar " + Titulo(tabla) + ": " + e.what());
            // The failed kind is recorded with 0 records and failure, and the kinds after it are
            // not attempted.
            r.push_back({tabla, 0, false});
            break;
        }
    }
    // The source database stays open; only the grid rows are dropped, on every path that reaches
    // here.
    RxDatosCopiar.clear();
    return r;
}

int TDatosCopiar::MensajeAviso(const std::string& titulo, const std::string& Texto, int NumBotones,
                               const std::string& Tipo) {
    MensajeAvisoDatos m;
    m.Titulo = titulo;
    m.Texto = Texto;
    m.NumeroBotones = NumBotones;
    // Maps the type name to an image number; an unknown name gives 0.
    m.Imagen = Tipo == "Peligro" ? 1
               : Tipo == "Ayuda" ? 2
               : Tipo == "Stop"  ? 3
               : Tipo == "Info"  ? 4
                                 : 0;
    m.Botones = {"Si", "No", "Si a Todo", "No a Todo"};
    return ui_.MensajeAviso(m);
}

std::string TDatosCopiar::Titulo(int Tabla) {
    switch (Tabla) {
        case kCuentasMayor:
            return "Cuentas de Mayor";
        case kCuentasAuxiliares:
            return "Cuentas de Auxiliares";
        case kConceptos:
            return "Conceptos";
        case kTiposDiario:
            return "Tipos de Diarios";
        case kTiposCartera:
            return "Tipos de Cartera";
        case kIvaSoportado:
            return "Tipos de Iva Soportado";
        case kIvaRepercutido:
            return "Tipos de Iva Repercutido";
        case kBalancesSituacion:
            return "Balances Situación";
        case kBalancesPerdidasGanancias:
            return "Balances Pérdidas/Ganancias";
        case kFormasDePago:
            return "Formas de Pago";
        // An unknown kind gets an empty title.
        default:
            return {};
    }
}

// Source companies ordered by name, for choosing which company's year to copy from.
std::vector<EmpresaOrigen> TDatosCopiar::qEmpresas(db::Database& bd, db::Transaction& tr) {
    std::vector<EmpresaOrigen> r;
    for (const Fila& f :
         filas(bd, tr, "SELECT CODIGO, NOMBRE, IDEMPRESAS FROM EMPRESAS ORDER BY NOMBRE"))
        r.push_back({static_cast<int>(f["IDEMPRESAS"].asInt()), f["CODIGO"].asString(),
                     f["NOMBRE"].asString()});
    return r;
}

// The years of one company, ordered by year, each with the database path that
// AbrirBDEjercicioACopiar opens.
std::vector<EjercicioOrigen> TDatosCopiar::qEjercicios(db::Database& bd, db::Transaction& tr,
                                                       int ParEmpresa) {
    std::vector<EjercicioOrigen> r;
    for (const Fila& f : filas(bd, tr,
                               "SELECT EJERCICIO, ID_EMPRESAS, RUTA FROM EJERCICIOS WHERE "
                               "ID_EMPRESAS = :ParEmpresa ORDER BY EJERCICIO",
                               {{"ParEmpresa", ParEmpresa}}))
        r.push_back({f["EJERCICIO"].asString(), f["RUTA"].asString()});
    return r;
}

}  // namespace ledra
