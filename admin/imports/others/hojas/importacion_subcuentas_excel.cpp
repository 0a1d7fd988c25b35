/*
 * Imports auxiliary accounts from the active sheet of a workbook, one account per row from row 2
 * on, with columns found by their headers. CargarXLSCuentasContables opens the workbook, requires
 * the CUENTA header so an unusable sheet fails before anything is written, picks the log path and
 * passes the sheet to CargarSubCuentas. That method sends each row through RecorridoFilas, which
 * handles savepoints, batches, rejections and the dialog. The row callback fills one column list
 * for the account and one for its auxiliary data, and writes them through EscrituraContable. The
 * shared `codigo` lets the error text name the account of the row that failed.
 */
#include "admin/imports/others/hojas/importacion_subcuentas_excel.h"

#include <QString>

#include "admin/imports/others/hojas/escritura_contable.h"
#include "admin/imports/others/hojas/importacion_excel.h"
#include "admin/imports/registro_errores.h"
#include "components/avance_proceso.h"

namespace ledra {

namespace {

// One text column to copy: its sheet header, the list it fills ("CTA" the account, "DAT" the
// auxiliary data), the database column, and the length passed to Izquierda.
struct ColumnaTexto {
    const char* cabecera;
    const char* tabla;  // "CTA" or "DAT"
    const char* columna;
    int largo;
};

// A header missing from the sheet, or an empty cell, leaves that column out of the lists.
const ColumnaTexto kTextos[] = {
    {"NOMBRE_CUENTA", "CTA", "NOMBRE_CTA", 50},
    {"CONTRAPARTIDA", "CTA", "CUENTACONTRAPARTIDA_CTA", 12},
    {"RAZON_SOCIAL", "DAT", "NOMBRE_DAT", 50},
    {"NIF", "DAT", "NIF_DAT", 20},
    {"DOMICILIO", "DAT", "DOMICILIO_VIAPUBLICA_DAT", 50},
    {"CODIGOPOSTAL", "DAT", "CODIGOPOSTAL_DAT", 10},
    {"LOCALIDAD", "DAT", "POBLACION_DAT", 35},
    {"PROVINCIA", "DAT", "PROVINCIA_DAT", 25},
    {"TELEFONO", "DAT", "TELEFONO1_DAT", 15},
    {"EMAIL", "DAT", "EMAIL_DAT", 50},
    {"PAIS", "DAT", "CODIGOPAIS_DAT", 2},
};

// Replaces the value when the column is already in the list, so each column appears once;
// otherwise it appends the column at the end.
void poner(EscrituraContable::Fila& f, const std::string& columna, db::Value v) {
    for (auto& [c, valor] : f)
        if (c == columna) {
            valor = std::move(v);
            return;
        }
    f.emplace_back(columna, std::move(v));
}

// Returns an empty string both for a column not in the list and for a null value, so callers
// cannot tell the two apart.
std::string valor(const EscrituraContable::Fila& f, const std::string& columna) {
    for (const auto& [c, v] : f)
        if (c == columna)
            return v.isNull() ? std::string() : v.asString();
    return {};
}

}  // namespace

ImportacionSubCuentasExcel::ImportacionSubCuentasExcel(ContextoImportacion& ctx)
    : ctx_(ctx), esc_(std::make_unique<EscrituraContable>(ctx)) {}

ImportacionSubCuentasExcel::~ImportacionSubCuentasExcel() = default;

ResultadoPase ImportacionSubCuentasExcel::CargarXLSCuentasContables(
    const std::filesystem::path& libro) {
    ctx_.Avance.texto("Cargando datos del fichero Excel");
    readers::LibroCeldas l = readers::AbrirLibro(libro);
    const readers::HojaCeldas& hoja = l.hojaActiva();
    CabecerasHoja(hoja, 1, 14, true).Exigir("CUENTA");
    // An empty FicheroLog puts the log next to the workbook: "cuentas.xlsx" logs to
    // "cuentas.xlsx.log". log_ keeps the path for LogUsado.
    log_ = FicheroLog.empty() ? std::filesystem::path(libro.string() + ".log") : FicheroLog;
    RegistroErrores log(log_, false);
    ctx_.Avance.texto("Incorporando datos del fichero Excel a tabla temporal");
    auto r = CargarSubCuentas(hoja, l.fecha1904, log, libro.filename().string());
    ctx_.Avance.texto("Proceso terminado.");
    return r;
}

ResultadoPase ImportacionSubCuentasExcel::CargarSubCuentas(const readers::HojaCeldas& hoja,
                                                           bool fecha1904, RegistroErrores& log,
                                                           const std::string& fichero) {
    // The headers are read again because this method can also be called directly with a sheet.
    // CUENTA is required; the two balance columns are optional.
    CabecerasHoja cab(hoja, 1, 14, true);
    const int colCuenta = cab.Exigir("CUENTA");
    const auto colDebe = cab.Columna("SALDO_INICIAL_DEBE");
    const auto colHaber = cab.Columna("SALDO_INICIAL_HABER");
    // The progress total is the number of data rows (row 2 to the last). The max keeps it at 0 for
    // a sheet whose last row is 1.
    ctx_.Avance.iniciar("PREPARANDO FICHERO DE SUBCTAS", std::max(0, hoja.ultimaFila() - 1));
    std::string codigo;
    RecorridoFilas recorrido(ctx_, log, "Importación SubCuentas Formato Excel", fichero);
    auto r = recorrido.Recorrer(
        2, hoja.ultimaFila(),
        [&](int fila) {
            CeldasFila c(hoja, fila, fecha1904);
            // Cleared first so that a row rejected early does not report the previous row's
            // account.
            codigo.clear();
            // A row whose column 5 is empty writes nothing. It still returns Seguir, so
            // RecorridoFilas counts it among the imported rows.
            if (c.Vacia(5))
                return RecorridoFilas::Paso::Seguir;
            codigo = Izquierda(c.Texto(colCuenta), 12);
            // The balances start at zero, so an account without balance columns is written with
            // zeros.
            EscrituraContable::Fila cta{{"INICIALDEBE_CTA", db::Value(0.0)},
                                        {"INICIALHABER_CTA", db::Value(0.0)},
                                        {"SALDONMENOS1DEBE_CTA", db::Value(0.0)},
                                        {"SALDONMENOS1HABER_CTA", db::Value(0.0)}};
            EscrituraContable::Fila dat{{"PROVINCIA_DAT", db::Value("")},
                                        {"DOMICILIO_NUMERO_DAT", db::Value()},
                                        {"DOMICILIO_SG_DAT", db::Value("")}};
            // Only row 2 sets the number of account digits, from the code's length in QString
            // units: "43000001" gives 8. An empty code in row 2 leaves the digits unchanged.
            if (fila == 2 && !codigo.empty())
                esc_->ActualizarDigitos(static_cast<int>(QString::fromStdString(codigo).size()));
            poner(cta, "CODIGO_CTA", db::Value(codigo));
            for (const auto& t : kTextos) {
                auto col = cab.Columna(t.cabecera);
                if (!col || c.Vacia(*col))
                    continue;
                poner(std::string(t.tabla) == "CTA" ? cta : dat, t.columna,
                      db::Value(Izquierda(c.Texto(*col), t.largo)));
            }
            // Codes starting with 6 or 7 get the balance only in the previous-year fields. For
            // example, "60000001" with a debit of 100 gives SALDONMENOS1DEBE_CTA 100 and keeps
            // INICIALDEBE_CTA at 0.
            const bool gi = EmpiezaPor(codigo, "6") || EmpiezaPor(codigo, "7");
            if (colDebe && !c.Vacia(*colDebe)) {
                // A text in the cell throws FilaRechazada, which rejects the whole row.
                double v = c.NumeroOCero(*colDebe, "SALDO_INICIAL_DEBE");
                poner(cta, "SALDONMENOS1DEBE_CTA", db::Value(v));
                if (!gi)
                    poner(cta, "INICIALDEBE_CTA", db::Value(v));
            }
            if (colHaber && !c.Vacia(*colHaber)) {
                double v = c.NumeroOCero(*colHaber, "SALDO_INICIAL_HABER");
                poner(cta, "SALDONMENOS1HABER_CTA", db::Value(v));
                if (!gi)
                    poner(cta, "INICIALHABER_CTA", db::Value(v));
            }
            // An account already present is not rewritten; only its id is used, to link the
            // auxiliary data.
            auto id = esc_->BuscarCuenta(codigo);
            if (!id)
                id = esc_->InsertarCuenta(cta);
            // The country: a foreign one keeps the NIF as the foreign
            // identification; none is Spain.
            std::string pais =
                QString::fromStdString(valor(dat, "CODIGOPAIS_DAT")).toUpper().toStdString();
            // The code is compared in upper case, so "es" counts as Spain. Foreign rows get
            // identification key "2" and Spanish rows get "1".
            if (!pais.empty() && pais != "ES") {
                poner(dat, "CLAVE_IDENT_PAIS_RESI_DAT", db::Value("2"));
                poner(dat, "NUM_IDENT_PAIS_RESI_DAT", db::Value(valor(dat, "NIF_DAT")));
                poner(dat, "NIF_DAT", db::Value(""));
            } else {
                if (pais.empty())
                    poner(dat, "CODIGOPAIS_DAT", db::Value("ES"));
                poner(dat, "CLAVE_IDENT_PAIS_RESI_DAT", db::Value("1"));
                poner(dat, "NUM_IDENT_PAIS_RESI_DAT", db::Value(""));
            }
            ctx_.Avance.texto("Cuenta:  " + codigo + " - " + valor(cta, "NOMBRE_CTA"));
            // Auxiliary data is written only when the NIF cell has a value, and it is tied to the
            // account id found or inserted above.
            auto colNif = cab.Columna("NIF");
            if (colNif && !c.Vacia(*colNif)) {
                poner(dat, "ID_CUENTASAUXILIARES_DAT", db::Value(static_cast<long long>(*id)));
                esc_->InsertarDatosAuxiliares(dat);
            }
            return RecorridoFilas::Paso::Seguir;
        },
        [&](int fila) {
            // The text for the dialog and the log, using the code the failing row had read, e.g.
            // "Cuenta: 43000001 (Hoja1, fila 7)".
            return "Error al crear cuenta desde Excel\r\nAsiento: 0\r\nCuenta: " + codigo + " (" +
                   hoja.nombre() + ", fila " + std::to_string(fila) + ")";
        });
    ctx_.Avance.texto("¡¡ PROCESO TERMINADO !!");
    return r;
}

}  // namespace ledra
