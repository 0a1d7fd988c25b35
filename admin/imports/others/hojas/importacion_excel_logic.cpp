/*
 * Imports two workbooks into the selected year's accounts: a journal sheet with its headers on row
 * 6, whose rows become journal lines marked with kMarca, and an invoice sheet read from row 6 on,
 * whose rows become issued-VAT book records with their bases. IniciarProceso opens both workbooks
 * and checks the journal headers before anything is written. It then runs the journal pass before
 * the invoice pass, because each invoice finds its journal lines by document number and date. It
 * ends by adjusting the regularisation entry, recalculating balances and updating counters. Both
 * passes feed their rows through RecorridoFilas, which takes a verdict for each row plus a text
 * naming a failed row for the log, and every write goes through EscrituraContable.
 */
#include "admin/imports/others/hojas/importacion_excel_logic.h"

#include <QString>

#include "admin/imports/others/hojas/escritura_contable.h"
#include "admin/imports/registro_errores.h"
#include "components/avance_proceso.h"
#include "components/interaccion.h"

namespace ledra {

namespace {

// Title given to each RecorridoFilas for its messages.
const char* const kTitulo = "Importación desde Formato Excel Logic";

// Turns an id that was not found into NULL: 0 or a negative value gives an empty db::Value, so 0
// becomes NULL and 42 stays 42.
db::Value claveODeNula(std::int64_t k) {
    return k > 0 ? db::Value(static_cast<long long>(k)) : db::Value();
}

}  // namespace

ImportacionExcelLogic::ImportacionExcelLogic(ContextoImportacion& ctx)
    : ctx_(ctx), esc_(std::make_unique<EscrituraContable>(ctx)) {}

ImportacionExcelLogic::~ImportacionExcelLogic() = default;

// Builds a journal line's document from its comment by upper-casing it and removing every "N/FRA.:
// ", so "n/fra.: a-15" becomes "A-15". The invoice pass matches an invoice's number against this
// value, so a comment in that form links the entry to its invoice.
std::string ImportacionExcelLogic::DocumentoDeConcepto(const std::string& concepto) {
    QString c = QString::fromStdString(concepto).toUpper();
    c.remove("N/FRA.: ");
    return c.toStdString();
}

// Each log sits beside its workbook unless FicheroLog is set, so "diario.xlsx" gives
// "diario.xlsx.log". When FicheroLog is set, both passes write to that one file.
std::filesystem::path ImportacionExcelLogic::Log(const std::filesystem::path& f) const {
    return FicheroLog.empty() ? std::filesystem::path(f.string() + ".log") : FicheroLog;
}

bool ImportacionExcelLogic::IniciarProceso(const std::filesystem::path& diario,
                                           const std::filesystem::path& facturas) {
    // Without a journal type nothing is opened or written, and false tells the caller the process
    // did not start.
    if (IdTipoDiario <= 0) {
        ctx_.Ui.Aviso("Aviso",
                      "\t\nDebe de seleccionar el Diario en donde se introducirán los Asientos "
                      "Contables");
        return false;
    }
    // Both workbooks read and their headers checked before anything is
    // written.
    std::optional<readers::LibroCeldas> libroDiario, libroFacturas;
    if (!diario.empty()) {
        libroDiario = readers::AbrirLibro(diario);
        // Only the journal's headers are checked, on row 6, columns 1 to 6, with exact case.
        // Exigir throws FicheroNoValido, so a bad layout stops the run before any write. The
        // invoice sheet is read by fixed column positions and gets no header check.
        CabecerasHoja cab(libroDiario->hojaActiva(), 6, 6, false);
        for (const char* c : {"Asiento", "Cuenta", "Debe", "Haber"})
            cab.Exigir(c);
    }
    if (!facturas.empty())
        libroFacturas = readers::AbrirLibro(facturas);
    // AdmitirDiario decides whether this journal may join the lines the year already has. A
    // refusal sets Rehusado and returns false with nothing written. Otherwise the entries already
    // marked with kMarca go to yaImportados_, so a rerun skips them.
    if (libroDiario) {
        const DiarioExistente existente = esc_->LeerDiarioExistente(kMarca);
        if (!esc_->AdmitirDiario(existente)) {
            Rehusado = true;
            return false;
        }
        yaImportados_ = existente.Importados;
        RegistroErrores log(Log(diario), false);
        auto r = ProcesoDiario(libroDiario->hojaActiva(), libroDiario->fecha1904, log,
                               diario.filename().string());
        // A stopped pass returns true at once. The invoice pass, the regularisation, the balance
        // recalculation, the counters and the final message are then all skipped.
        if (r.Detenido)
            return true;
    }
    if (libroFacturas) {
        RegistroErrores log(Log(facturas), false);
        auto r = Insertar_Libro_Iva(libroFacturas->hojaActiva(), libroFacturas->fecha1904, log,
                                    facturas.filename().string());
        if (r.Detenido)
            return true;
    }
    // Runs after both passes, so the balances and counters include every line and VAT record they
    // wrote.
    if (Asientos.Regularizacion > 0)
        esc_->AjustarAsientRegularizacion(Asientos.Regularizacion);
    esc_->RecalcularSaldos();
    esc_->ActualizarContadores();
    ctx_.Ui.mensaje("¡¡  PROCESO TERMINADO  !!");
    return true;
}

// Creates only missing accounts, giving each the balances of the row on which it first appears; an
// existing account is left untouched. Every nonempty code first updates the digit count with its
// length in UTF-16 units.
void ImportacionExcelLogic::ComprobarCuenta(int asiento, const std::string& codigo, double debe,
                                            double haber, const std::string& nombre) {
    if (codigo.empty())
        return;
    esc_->ActualizarDigitos(static_cast<int>(QString::fromStdString(codigo).size()));
    if (esc_->BuscarCuenta(codigo))
        return;
    std::string n = nombre;
    // A new code with no name is created only if it starts with "430", and is named after itself,
    // for example "43000001 - CUENTA CREADA EN IMPORTACION EXCEL". Any other unnamed new code
    // creates no account.
    if (n.empty()) {
        if (!EmpiezaPor(codigo, "430"))
            return;
        n = codigo + " - " + "CUENTA CREADA EN IMPORTACION EXCEL";
    }
    EscrituraContable::Fila f{{"CODIGO_CTA", db::Value(codigo)},
                              {"NOMBRE_CTA", db::Value(Izquierda(n, 50))}};
    // Codes starting with 6 or 7 take only the previous-year balance from the opening entry, not
    // the initial one.
    const bool gi = EmpiezaPor(codigo, "6") || EmpiezaPor(codigo, "7");
    const AsientosEspeciales& a = Asientos;
    // The checks run in this order, so an entry number that is both opening and closing counts as
    // opening. Regularisation swaps the sides: a row with debe 100 and haber 0 stores 100 in
    // SALDONMENOS1HABER_CTA.
    if (a.Apertura > 0 && asiento == a.Apertura) {
        if (!gi) {
            f.emplace_back("INICIALDEBE_CTA", db::Value(debe));
            f.emplace_back("INICIALHABER_CTA", db::Value(haber));
        }
        f.emplace_back("SALDONMENOS1DEBE_CTA", db::Value(debe));
        f.emplace_back("SALDONMENOS1HABER_CTA", db::Value(haber));
    } else if (a.Cierre > 0 && asiento == a.Cierre) {
        f.emplace_back("CIERREDEBE_CTA", db::Value(debe));
        f.emplace_back("CIERREHABER_CTA", db::Value(haber));
    } else if (a.Regularizacion > 0 && asiento == a.Regularizacion) {
        f.emplace_back("SALDONMENOS1HABER_CTA", db::Value(debe));
        f.emplace_back("SALDONMENOS1DEBE_CTA", db::Value(haber));
    }
    esc_->InsertarCuenta(f);
}

ResultadoPase ImportacionExcelLogic::ProcesoDiario(const readers::HojaCeldas& hoja, bool fecha1904,
                                                   RegistroErrores& log,
                                                   const std::string& fichero) {
    CabecerasHoja cab(hoja, 6, 6, false);
    const int colAsiento = cab.Exigir("Asiento");
    const auto colConcepto = cab.Columna("Comentario");
    const auto colNombre = cab.Columna("Descripción");
    const int colCuenta = cab.Exigir("Cuenta");
    const int colDebe = cab.Exigir("Debe");
    const int colHaber = cab.Exigir("Haber");
    int asientoAnterior = 0, linea = 0;
    std::optional<readers::FechaCelda> fecha;
    int gA = 0, gL = 0;
    std::optional<readers::FechaCelda> gF;
    int asiento = 0;
    std::string codigo;
    // The number of rows below the header row, never negative.
    ctx_.Avance.iniciar("PREPARANDO FICHERO DE DIARIO", std::max(0, hoja.ultimaFila() - 6));
    RecorridoFilas recorrido(ctx_, log, kTitulo, fichero);
    // gA, gL and gF hold the line counter, the previous entry and the date as they stood when the
    // current row began. This callback puts them back, so a row that RecorridoFilas undoes after
    // linea moved does not shift the numbering of the rows after it.
    recorrido.alDeshacer = [&] {
        asientoAnterior = gA;
        linea = gL;
        fecha = gF;
    };
    const auto idSysdba = static_cast<long long>(ctx_.IDSYSDBA);
    // Row 6 holds the headers: the lines start below it.
    auto r = recorrido.Recorrer(
        7, hoja.ultimaFila(),
        [&](int fila) {
            gA = asientoAnterior;
            gL = linea;
            gF = fecha;
            CeldasFila c(hoja, fila, fecha1904);
            // Cleared for each row because the error text below reads them: a row that fails
            // before its cells are read reports entry 0 and no account, not the previous row's
            // values.
            codigo.clear();
            asiento = 0;
            if (c.Vacia(1))
                return RecorridoFilas::Paso::Omitir;
            // A row whose Asiento cell reads "Fecha" dates the lines after it from column 2. If
            // that date cell is empty, the previous date stays.
            if (c.Texto(colAsiento) == "Fecha") {
                if (auto f = ImportacionExcel::LeerFecha(c, 2))
                    fecha = f;
                return RecorridoFilas::Paso::Omitir;
            }
            asiento = static_cast<int>(c.NumeroOCero(colAsiento, "Asiento"));
            // The entry is named before its other cells are read.
            if (asiento != 0)
                recorrido.Asiento(std::to_string(asiento));
            ctx_.Avance.texto("Asiento:  " + c.Texto(colAsiento));
            const std::string concepto = colConcepto ? c.Texto(*colConcepto) : "";
            const std::string nombre = colNombre ? c.Texto(*colNombre) : "";
            codigo = c.Texto(colCuenta);
            const double debe = c.NumeroOCero(colDebe, "Debe");
            const double haber = c.NumeroOCero(colHaber, "Haber");
            if (asiento == 0)
                return RecorridoFilas::Paso::Omitir;
            // Runs before the already-imported check, so accounts are still created, with their
            // balances, for entries skipped below.
            ComprobarCuenta(asiento, codigo, debe, haber, nombre);
            if (yaImportados_.count(asiento))
                return RecorridoFilas::Paso::YaImportada;
            const AsientosEspeciales& a = Asientos;
            // Opening and closing rows count as processed but write no line; their amounts reach
            // the accounts only through ComprobarCuenta. Regularisation rows are written as
            // ordinary lines.
            if ((a.Apertura > 0 && asiento == a.Apertura) || (a.Cierre > 0 && asiento == a.Cierre))
                return RecorridoFilas::Paso::Seguir;
            // Amounts are rounded to two decimals. A row with both amounts zero after rounding
            // writes nothing and does not advance the line number.
            const double d = Redondear2(debe), h = Redondear2(haber);
            if (d == 0 && h == 0)
                return RecorridoFilas::Paso::Omitir;
            if (asiento == asientoAnterior) {
                ++linea;
            } else {
                linea = 1;
                asientoAnterior = asiento;
            }
            // By this point the counter has already moved. If this throws, the restore callback
            // sets linea and asientoAnterior back.
            if (!fecha)
                throw FilaRechazada("La " + c.Lugar(1) +
                                    " es un apunte sin una fila \"Fecha\" antes que le dé fecha");
            esc_->InsertarApunte(
                {{"ID_TIPODIARIO_DIA", db::Value(IdTipoDiario)},
                 {"NUMASIENTOORIGINAL_DIA", db::Value(asiento)},
                 {"NUMASIENTOREORDENADO_DIA", db::Value(asiento)},
                 {"LINEA_DIA", db::Value(linea)},
                 {"LINEAORIGINAL_DIA", db::Value(linea)},
                 {"LINEAIVA_DIA", db::Value(1)},
                 {"LINEAIVAORIGINAL_DIA", db::Value(1)},
                 {"FECHAASIENTO_DIA", Fecha(*fecha)},
                 {"CUENTA_DIA", db::Value(codigo)},
                 {"CUENTACONTRAPARTIDA_DIA", db::Value("")},
                 {"CONCEPTOCODIGO_DIA", db::Value("")},
                 {"CONCEPTONOMBRE_DIA", db::Value(concepto)},
                 {"DOCUMENTO_DIA", db::Value(Izquierda(DocumentoDeConcepto(concepto), 35))},
                 {"IMPORTEDEBE_DIA", db::Value(d)},
                 {"IMPORTEHABER_DIA", db::Value(h)},
                 {"DEBEHABER_DIA", db::Value(d != 0 ? "D" : "H")},
                 {"PUNTEO_DIA", db::Value(0)},
                 {"SOPOR_REPER_DIA", db::Value("")},
                 {"DOCUMENTOENLAZADO_DIA", db::Value(linea == 1 ? "I" : "")},
                 {"ID_USUARIOALTA_DIA", db::Value(idSysdba)},
                 {"FECHAALTA_DIA", db::Value(db::DateTime::now())},
                 {"TIPOX_DIA", db::Value(0)},
                 {"TIPOASIENTO_DIA", db::Value(0)},
                 {"FICHEROTRASPASO_DIA", db::Value(kMarca)}});
            return RecorridoFilas::Paso::Seguir;
        },
        [&](int fila) {
            return "Error al crear el apunte desde Excel\r\nAsiento: " + std::to_string(asiento) +
                   "\r\nCuenta: " + codigo + " (" + hoja.nombre() + ", fila " +
                   std::to_string(fila) + ")";
        });
    ctx_.Avance.texto("¡¡ PROCESO TERMINADO !!");
    return r;
}

ResultadoPase ImportacionExcelLogic::Insertar_Libro_Iva(const readers::HojaCeldas& hoja,
                                                        bool fecha1904, RegistroErrores& log,
                                                        const std::string& fichero) {
    // The statements are prepared once and reused for every row. This one returns journal lines
    // numbered below 4 whose document equals the invoice number on the invoice's date, in line
    // order.
    db::Statement& lineas = esc_->Sentencia(
        "SELECT IDDIARIO_DIA, CUENTA_DIA FROM DIARIO WHERE ((LINEA_DIA < 4) AND (DOCUMENTO_DIA = "
        ":PARFACTURA) AND (FECHAASIENTO_DIA = :PARFECHAASIENTO)) ORDER BY LINEA_DIA");
    db::Statement& contador =
        esc_->Sentencia("SELECT MAX(CONTADOR_LIVA) AS CONTADOR FROM LIBROIVA WHERE TIPOX_LIVA = 0");
    db::Statement& cuenta = esc_->Sentencia(
        "SELECT IDCUENTASAUXILIARES_CTA, CODIGO_CTA, NOMBRE_CTA, RECARGOSN_CTA FROM "
        "CUENTASAUXILIARES WHERE CODIGO_CTA = :ParCodigo");
    // Data starts at row 6 here, so the count is one row more than the journal's.
    ctx_.Avance.iniciar("PREPARANDO FICHERO LIBRO DE IVA", std::max(0, hoja.ultimaFila() - 5));
    std::string serie, numero;
    const auto idSysdba = static_cast<long long>(ctx_.IDSYSDBA);
    RecorridoFilas recorrido(ctx_, log, kTitulo, fichero);
    auto r = recorrido.Recorrer(
        6, hoja.ultimaFila(),
        [&](int fila) {
            CeldasFila c(hoja, fila, fecha1904);
            // The next row is read as well: when its column 1 is empty, it carries this invoice's
            // second VAT rate.
            CeldasFila s(hoja, fila + 1, fecha1904);
            // A continuation row ends here when it is visited itself, so it writes nothing.
            if (c.Vacia(1))
                return RecorridoFilas::Paso::Seguir;
            // LeerFecha throws FilaRechazada for an unreadable date, which rejects the row. An
            // empty date becomes NULL, both in the journal lookup and in FECHAFACTURA_LIVA.
            auto fecha = ImportacionExcel::LeerFecha(c, 1);
            serie = c.Texto(2);
            numero = c.Texto(3);
            const std::string nif = c.Texto(4);
            struct Tipo {
                double total, base, iva, cuota, recargo, cuotaRecargo;
            };
            auto leer = [](const CeldasFila& x) {
                return Tipo{x.NumeroOCero(6, "total"),      x.NumeroOCero(7, "base"),
                            x.NumeroOCero(8, "% IVA"),      x.NumeroOCero(9, "cuota IVA"),
                            x.NumeroOCero(10, "% recargo"), x.NumeroOCero(11, "cuota recargo")};
            };
            // Reads columns 6 to 11 in order: total, base, VAT percent, VAT amount, surcharge
            // percent and surcharge amount. NumeroOCero names each one when it rejects a row.
            const Tipo t1 = leer(c);
            const Tipo t2 = c.Vacia(1) || !s.Vacia(1) ? Tipo{} : leer(s);
            if (numero.empty())
                return RecorridoFilas::Paso::Seguir;
            const db::Value fechaValor = fecha ? Fecha(*fecha) : db::Value();
            std::int64_t idDiario = 0;
            std::string cuentaCliente, cuentaIva, contrapartida;
            lineas.setParam("PARFACTURA", db::Value(numero));
            lineas.setParam("PARFECHAASIENTO", fechaValor);
            lineas.openCursor();
            // n < 3 is tested before fetch, so a fourth row is never fetched. Rows are taken by
            // position: the first gives the journal id and the customer account, the second the
            // VAT account, the third the counterpart. With fewer rows the rest stay empty and the
            // id stays 0.
            for (int n = 0; n < 3 && lineas.fetch(); ++n) {
                const std::string cta =
                    lineas.value(1u).isNull() ? "" : lineas.value(1u).asString();
                if (n == 0) {
                    idDiario = lineas.value(0u).asInt();
                    cuentaCliente = cta;
                } else if (n == 1) {
                    cuentaIva = cta;
                } else {
                    contrapartida = cta;
                }
            }
            lineas.closeCursor();
            // The next counter is derived from MAX(CONTADOR_LIVA) over the records with TIPOX_LIVA
            // 0.
            const long long siguiente = SiguienteNumero(contador);
            cuenta.setParam("ParCodigo", db::Value(cuentaCliente));
            const auto [idCuenta, nombreCuenta] = CuentaHallada(cuenta);
            // The surcharge flag comes from the first rate alone and applies to both bases.
            const int recargo = t1.recargo > 0 ? 1 : 0;
            // The record's sums and total are written as 0 here. Its bases go into separate rows,
            // tied to it by the id returned.
            const std::int64_t libro =
                esc_->InsertarLibroIva({{"CONTADOR_LIVA", db::Value(siguiente)},
                                        {"SUMBASEIMPONIBLE_LIVA", db::Value(0)},
                                        {"SUMIMPORTEIVA_LIVA", db::Value(0)},
                                        {"SUMIMPORTERECARGO_LIVA", db::Value(0)},
                                        {"TOTALFACTURA_LIVA", db::Value(0)},
                                        {"ID_CUENTAAUXILIAR_LIVA", claveODeNula(idCuenta)},
                                        {"ID_DIARIO_LIVA", claveODeNula(idDiario)},
                                        {"NOMBRECUENTA_LIVA", db::Value(nombreCuenta)},
                                        {"RECARGOSN_LIVA", db::Value(recargo)},
                                        {"DEDUCIBLESN_LIVA", db::Value(1)},
                                        {"FECHAALTA_LIVA", db::Value(db::DateTime::now())},
                                        {"ID_USUARIOALTA_LIVA", db::Value(idSysdba)},
                                        {"TIPOX_LIVA", db::Value(0)},
                                        {"SOPOR_REPER_LIVA", db::Value("R")},
                                        {"DEFINITIVO_LIVA", db::Value(0)},
                                        {"NIF_LIVA", db::Value(Izquierda(nif, 12))},
                                        {"SERIE_LIVA", db::Value(Izquierda(serie, 4))},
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
            // Writes one base row: TipoIva resolves the VAT type id from the rate, the side "R",
            // CodIvaReper, the surcharge percent and the VAT account.
            auto base = [&](int lineaBase, const Tipo& t) {
                const std::int64_t tipo =
                    esc_->TipoIva(t.iva, "R", CodIvaReper,
                                  {{"PORCENTAJERECARGO_IVA", db::Value(t.recargo)},
                                   {"CUENTAIVA_IVA", db::Value(cuentaIva)},
                                   {"RECARGOSN_IVA", db::Value(recargo)}});
                esc_->InsertarBaseLibroIva(
                    {{"ID_LIBROIVA_BIVA", db::Value(static_cast<long long>(libro))},
                     {"ID_TABLAIVA_BIVA", db::Value(static_cast<long long>(tipo))},
                     {"LINEA_BIVA", db::Value(lineaBase)},
                     {"BASEIMPONIBLE_BIVA", db::Value(Redondear2(t.base))},
                     {"PORCENTAJEIVA_BIVA", db::Value(Redondear2(t.iva))},
                     {"PORCENTAJERECARGO_BIVA", db::Value(Redondear2(t.recargo))},
                     {"IMPORTEIVA_BIVA", db::Value(Redondear2(t.cuota))},
                     {"IMPORTERECARGO_BIVA", db::Value(Redondear2(t.cuotaRecargo))},
                     {"CLASEIVA_BIVA", db::Value(1)},
                     {"RECARGOSN_BIVA", db::Value(recargo)},
                     {"CONTRAPARTIDA_BIVA", db::Value(contrapartida)},
                     {"CUENTAIVABASE_BIVA", db::Value(cuentaIva)},
                     {"CUENTARECARGO_BIVA", db::Value(recargo ? cuentaIva : std::string())},
                     {"INVERSIONSN_BIVA", db::Value(0)},
                     {"FECHAALTA_BIVA", db::Value(db::DateTime::now())},
                     {"DEDUCIBLESN_BIVA", db::Value(1)}});
            };
            base(1, t1);
            // A second base is written only for a continuation row with no total and a nonzero
            // base, for example total 0 and base 50 at 10%.
            if (t2.total == 0 && t2.base != 0)
                base(2, t2);
            ctx_.Avance.texto("Factura :  " + serie + " - " + numero);
            return RecorridoFilas::Paso::Seguir;
        },
        [&](int fila) {
            // The text logged for a rejected row: the series and number held at that point, plus
            // the sheet and the row.
            return "Error al crear la factura " + serie + " - " + numero + " (" + hoja.nombre() +
                   ", fila " + std::to_string(fila) + ")";
        });
    return r;
}

}  // namespace ledra
