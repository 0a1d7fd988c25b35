/*
 * Turns the rows of a LogoConta invoice sheet into VAT-book records linked to journal lines that
 * are already in the database. IniciarProceso opens the workbook, chooses the log path, runs
 * Insertar_Libro_Iva on the active sheet and then calls Confirmar on the shared EscrituraContable.
 * Insertar_Libro_Iva prepares four queries once and reuses them for every row. They find the
 * invoice's journal line by concept and date, read that entry's VAT and counterpart accounts, give
 * the next VAT-book counter and find the auxiliary account by NIF. Each invoice row writes a
 * header record and one base, and each continuation row adds a base to the last header written.
 */
#include "admin/imports/others/hojas/importacion_excel_logoconta.h"

#include <cmath>

#include "admin/imports/others/hojas/escritura_contable.h"
#include "admin/imports/others/hojas/importacion_excel.h"
#include "admin/imports/registro_errores.h"
#include "components/avance_proceso.h"
#include "components/interaccion.h"

namespace ledra {

namespace {

// Maps a key that was not found (zero or negative) to a null value, so the VAT record's account
// and journal references are left empty rather than holding id 0.
db::Value claveODeNula(std::int64_t k) {
    return k > 0 ? db::Value(static_cast<long long>(k)) : db::Value();
}

}  // namespace

ImportacionExcelLogoConta::ImportacionExcelLogoConta(ContextoImportacion& ctx)
    : ctx_(ctx), esc_(std::make_unique<EscrituraContable>(ctx)) {}

ImportacionExcelLogoConta::~ImportacionExcelLogoConta() = default;

std::pair<std::string, std::string> ImportacionExcelLogoConta::SerieYNumero(
    const std::string& factura) {
    // Only these two exact prefixes are split, and the slash is dropped: with "15/", substr(0, 2)
    // keeps the series and substr(3) starts after the slash. A text such as "150/8" does not begin
    // with "15/" and falls through to the last case.
    if (EmpiezaPor(factura, "15/"))
        return {factura.substr(0, 2), factura.substr(3)};
    if (EmpiezaPor(factura, "AB15/"))
        return {factura.substr(0, 4), factura.substr(5)};
    return {"", factura};
}

bool ImportacionExcelLogoConta::IniciarProceso(const std::filesystem::path& libro) {
    // Without a journal type the user is warned, and no workbook is opened and nothing is written.
    if (IdTipoDiario <= 0) {
        ctx_.Ui.Aviso("Aviso",
                      "\t\nDebe de seleccionar el Diario en donde se introducirán los Asientos "
                      "Contables");
        return false;
    }
    readers::LibroCeldas l = readers::AbrirLibro(libro);
    // With no FicheroLog the log sits beside the workbook, so libro.xlsx gives libro.xlsx.log.
    // log_ keeps the chosen path so that LogUsado can report it after the run.
    log_ = FicheroLog.empty() ? std::filesystem::path(libro.string() + ".log") : FicheroLog;
    RegistroErrores log(log_, false);
    // Only the sheet that is active in the workbook is processed, and Confirmar comes once, after
    // the whole pass.
    Insertar_Libro_Iva(l.hojaActiva(), l.fecha1904, log, libro.filename().string());
    esc_->Confirmar();
    ctx_.Ui.mensaje("¡¡  PROCESO TERMINADO  !!");
    return true;
}

ResultadoPase ImportacionExcelLogoConta::Insertar_Libro_Iva(const readers::HojaCeldas& hoja,
                                                            bool fecha1904, RegistroErrores& log,
                                                            const std::string& fichero) {
    // Row 1, column 4 decides the class for the whole sheet: "R" selects the customer (43) account
    // filters and the series split below, and "S" selects the supplier (40/41) ones.
    const std::string clase = readers::TextoCelda(hoja.celda(1, 4)) == "Cliente" ? "R" : "S";
    const bool emitidas = clase == "R";
    // The bar counts rows 2 to the last; std::max keeps an empty sheet at 0 instead of a negative
    // total.
    ctx_.Avance.iniciar("PREPARANDO FICHERO LIBRO DE IVA", std::max(0, hoja.ultimaFila() - 1));
    // Finds the journal line of an invoice: an account on the sheet's side whose concept contains
    // the invoice text anywhere and whose entry date equals the invoice date. Only its first
    // result is used.
    db::Statement& apunte = esc_->Sentencia(
        std::string("SELECT IDDIARIO_DIA, CUENTA_DIA, NUMASIENTOREORDENADO_DIA FROM DIARIO ") +
        (emitidas ? "WHERE (F_LEFT(CUENTA_DIA,2) = '43') "
                  : "WHERE ((F_LEFT(CUENTA_DIA,2) = '40') or (F_LEFT(CUENTA_DIA,2) = '41')) ") +
        "AND (CONCEPTONOMBRE_DIA LIKE '%' || :PARFACTURA || '%') AND (FECHAASIENTO_DIA = "
        ":PARFECHAASIENTO)");
    // Reads the VAT and sales/purchase lines of the entry found above, ordered by account so that
    // a 47 account sorts before a 6 or 7 one.
    db::Statement& otras = esc_->Sentencia(
        std::string("SELECT CUENTA_DIA FROM DIARIO WHERE (NUMASIENTOREORDENADO_DIA = "
                    ":PARNUMEROASIENTO) AND ") +
        (emitidas ? "((F_LEFT(CUENTA_DIA,3) = '700') OR (F_LEFT(CUENTA_DIA,3) = '477')) "
                  : "((F_LEFT(CUENTA_DIA,3) = '600') OR (F_LEFT(CUENTA_DIA,3) = '472')) ") +
        "ORDER BY CUENTA_DIA");
    // Gives the highest counter so far among VAT records of this class; the next record is
    // numbered from it.
    db::Statement& contador = esc_->Sentencia(
        "SELECT MAX(CONTADOR_LIVA) AS CONTADOR FROM LIBROIVA WHERE TIPOX_LIVA = 0 "
        "AND SOPOR_REPER_LIVA = :CLASE");
    // Finds the auxiliary account on the sheet's side whose data row carries the invoice's NIF.
    db::Statement& porNif = esc_->Sentencia(
        std::string("SELECT IDCUENTASAUXILIARES_CTA, CODIGO_CTA, NOMBRE_CTA, RECARGOSN_CTA FROM "
                    "CUENTASAUXILIARES LEFT OUTER JOIN DATOSAUXILIARES ON "
                    "(IDCUENTASAUXILIARES_CTA = ID_CUENTASAUXILIARES_DAT) ") +
        (emitidas ? "WHERE (NIF_DAT = :PARNIF) AND (CODIGO_CTA LIKE '43%')"
                  : "WHERE (NIF_DAT = :PARNIF) AND ((CODIGO_CTA LIKE '40%') OR (CODIGO_CTA "
                    "LIKE '41%'))"));

    // The invoice written last and its accounts: a continuation row adds
    // its base there.
    std::int64_t libroIva = 0;
    std::string cuentaIva, contrapartida;
    // These copies are taken at the start of each row, and alDeshacer puts them back when a row is
    // undone. The current-invoice state then names the last invoice that was kept again.
    std::int64_t gLibro = 0;
    std::string gIva, gContra;
    // These are kept outside the row so that the error message can name the invoice of the row
    // that failed.
    std::string serie, numero;
    std::string claveFactura;
    const auto idSysdba = static_cast<long long>(ctx_.IDSYSDBA);
    RecorridoFilas recorrido(ctx_, log, "  Importación LogoConta", fichero);
    recorrido.alDeshacer = [&] {
        libroIva = gLibro;
        cuentaIva = gIva;
        contrapartida = gContra;
    };
    auto r = recorrido.Recorrer(
        2, hoja.ultimaFila(),
        [&](int fila) {
            gLibro = libroIva;
            gIva = cuentaIva;
            gContra = contrapartida;
            CeldasFila c(hoja, fila, fecha1904);
            // A row whose column 1 is empty is skipped and leaves the current invoice unchanged.
            if (c.Vacia(1))
                return RecorridoFilas::Paso::Omitir;
            const double orden = c.NumeroOCero(1, "orden");
            // An invoice and its continuation rows are written whole; the
            // invoice is named before any other cell is read.
            if (orden > 0)
                claveFactura = std::to_string(fila);
            if (!claveFactura.empty())
                recorrido.Asiento(claveFactura);
            auto fecha = ImportacionExcel::LeerFecha(c, 2);
            const std::string factura = c.Texto(3);
            const std::string nif = c.Texto(5);
            const double base = Redondear2(c.NumeroOCero(6, "base imponible"));
            const double porcentaje = c.NumeroOCero(7, "porcentaje de IVA");
            const double cuota = Redondear2(c.NumeroOCero(8, "cuota de IVA"));
            // Column 9 is read, but its value is not used; the header's total is written as 0.
            c.NumeroOCero(9, "total");
            // Received invoices keep the whole text as the number, with an empty series.
            std::tie(serie, numero) =
                emitidas ? SerieYNumero(factura) : std::pair<std::string, std::string>{"", factura};
            // A row with no invoice text is skipped after it has already joined the current group.
            if (factura.empty())
                return RecorridoFilas::Paso::Omitir;
            const db::Value fechaValor = fecha ? Fecha(*fecha) : db::Value();
            if (orden > 0) {
                // If no journal line matches, both ids stay 0 and the record is still written,
                // with a null journal reference and empty accounts.
                std::int64_t idDiario = 0, asiento = 0;
                cuentaIva.clear();
                contrapartida.clear();
                apunte.setParam("PARFACTURA", db::Value(factura));
                apunte.setParam("PARFECHAASIENTO", fechaValor);
                apunte.openCursor();
                bool hallado = apunte.fetch();
                if (hallado) {
                    idDiario = apunte.value(0u).asInt();
                    asiento = apunte.value(2u).asInt();
                }
                apunte.closeCursor();
                if (hallado) {
                    otras.setParam("PARNUMEROASIENTO", db::Value(static_cast<long long>(asiento)));
                    otras.openCursor();
                    // Only the first two lines in account order are checked. For example, an
                    // issued invoice whose entry has 477000 and 700000 gives cuentaIva 477000 and
                    // contrapartida 700000. An entry with only 700000 leaves both empty, because
                    // its first line does not start with 47 and there is no second line.
                    if (otras.fetch()) {
                        std::string a = otras.value(0u).asString();
                        if (EmpiezaPor(a, "47"))
                            cuentaIva = a;
                        if (otras.fetch()) {
                            std::string b = otras.value(0u).asString();
                            if (EmpiezaPor(b, "6") || EmpiezaPor(b, "7"))
                                contrapartida = b;
                        }
                    }
                    otras.closeCursor();
                }
                contador.setParam("CLASE", db::Value(clase));
                const long long siguiente = SiguienteNumero(contador);
                porNif.setParam("PARNIF", db::Value(nif));
                const auto [idCuenta, nombreCuenta] = CuentaHallada(porNif);
                // The header starts with zero sums and a zero total; the row's amounts go into the
                // base record written below.
                libroIva =
                    esc_->InsertarLibroIva({{"CONTADOR_LIVA", db::Value(siguiente)},
                                            {"SUMBASEIMPONIBLE_LIVA", db::Value(0)},
                                            {"SUMIMPORTEIVA_LIVA", db::Value(0)},
                                            {"SUMIMPORTERECARGO_LIVA", db::Value(0)},
                                            {"TOTALFACTURA_LIVA", db::Value(0)},
                                            {"ID_CUENTAAUXILIAR_LIVA", claveODeNula(idCuenta)},
                                            {"ID_DIARIO_LIVA", claveODeNula(idDiario)},
                                            {"NOMBRECUENTA_LIVA", db::Value(nombreCuenta)},
                                            {"RECARGOSN_LIVA", db::Value(0)},
                                            {"DEDUCIBLESN_LIVA", db::Value(1)},
                                            {"FECHAALTA_LIVA", db::Value(db::DateTime::now())},
                                            {"ID_USUARIOALTA_LIVA", db::Value(idSysdba)},
                                            {"TIPOX_LIVA", db::Value(0)},
                                            {"SOPOR_REPER_LIVA", db::Value(clase)},
                                            {"DEFINITIVO_LIVA", db::Value(0)},
                                            {"NIF_LIVA", db::Value(Izquierda(nif, 12))},
                                            {"SERIE_LIVA", db::Value(serie)},
                                            {"NUMERO_LIVA", db::Value(numero)},
                                            {"FECHAFACTURA_LIVA", fechaValor},
                                            {"PERIODOLIQUIDACION_LIVA", db::Value(0)},
                                            {"MODELO347SN_LIVA", db::Value(1)},
                                            {"CONTRAPARTIDA_LIVA", db::Value(contrapartida)},
                                            {"BASERETENCION_LIVA", db::Value(0)},
                                            {"PORCENTAJERETENCION_LIVA", db::Value(0)},
                                            {"IMPORTERETENCION_LIVA", db::Value(0)},
                                            {"SUPLIDOS_LIVA", db::Value(0)},
                                            {"GASTOSADUANA_LIVA", db::Value(0)}});
            } else if (libroIva <= 0) {
                // A continuation row is accepted only after a header has been written in this
                // pass. It then uses that header's VAT and counterpart accounts, which are not
                // cleared for it.
                throw FilaRechazada("La " + c.Lugar(1) +
                                    " continúa una factura y no hay factura antes");
            }
            // Gets the VAT type for the row's percentage and class; the listed fields give it the
            // entry's 47 account and no surcharge.
            const std::int64_t tipo = esc_->TipoIva(porcentaje, clase, CodIvaReper,
                                                    {{"PORCENTAJERECARGO_IVA", db::Value(0)},
                                                     {"CUENTAIVA_IVA", db::Value(cuentaIva)},
                                                     {"RECARGOSN_IVA", db::Value(0)}});
            esc_->InsertarBaseLibroIva(
                {{"ID_LIBROIVA_BIVA", db::Value(static_cast<long long>(libroIva))},
                 {"ID_TABLAIVA_BIVA", db::Value(static_cast<long long>(tipo))},
                 {"LINEA_BIVA", db::Value(1)},
                 {"BASEIMPONIBLE_BIVA", db::Value(base)},
                 {"PORCENTAJEIVA_BIVA", db::Value(Redondear2(porcentaje))},
                 {"PORCENTAJERECARGO_BIVA", db::Value(0)},
                 {"IMPORTEIVA_BIVA", db::Value(cuota)},
                 {"IMPORTERECARGO_BIVA", db::Value(0)},
                 {"CLASEIVA_BIVA", db::Value(1)},
                 {"RECARGOSN_BIVA", db::Value(0)},
                 {"CONTRAPARTIDA_BIVA", db::Value(contrapartida)},
                 {"CUENTAIVABASE_BIVA", db::Value(cuentaIva)},
                 {"CUENTARECARGO_BIVA", db::Value("")},
                 {"INVERSIONSN_BIVA", db::Value(0)},
                 {"FECHAALTA_BIVA", db::Value(db::DateTime::now())},
                 {"DEDUCIBLESN_BIVA", db::Value(1)}});
            ctx_.Avance.texto("Factura :  " + serie + " - " + numero);
            return RecorridoFilas::Paso::Seguir;
        },
        [&](int fila) {
            // serie and numero come from the last row that reached the split above.
            return "Error al crear la factura " + serie + " - " + numero + " (" + hoja.nombre() +
                   ", fila " + std::to_string(fila) + ")";
        });
    return r;
}

}  // namespace ledra
