/*
 * Imports an accounting workbook's active sheet in two passes over its rows, both driven by
 * RecorridoFilas, which handles row rejection, progress and the log. The first pass creates or
 * updates auxiliary accounts, including their opening, closing or regularisation balances. The
 * second pass writes journal lines. It carries the entry number, line number and date from row to
 * row, and skips entries that an earlier run with kMarca already wrote. IniciarProceso runs the
 * full sequence: it needs a chosen journal type and the user's consent when foreign lines exist.
 * After both passes it adjusts the regularisation entry, recalculates balances and updates
 * counters. A stop in either pass returns early and skips those later steps. CabecerasHoja maps
 * header texts to column numbers.
 */
#include "admin/imports/others/hojas/importacion_excel.h"

#include <QString>
#include <cmath>

#include "admin/data/conexion_contabilidad.h"
#include "admin/imports/others/hojas/escritura_contable.h"
#include "admin/imports/registro_errores.h"
#include "components/avance_proceso.h"
#include "components/interaccion.h"
#include "platform/readers/text_exports/regional_settings.h"

namespace ledra {

namespace {

// Caption of the dialogs and log entries of both passes.
const char* const kTitulo = "Importación desde Formato Excel";

// Goes through QString so accented letters are uppercased too: "año" becomes "AÑO".
std::string mayusculas(const std::string& s) {
    return QString::fromStdString(s).toUpper().toStdString();
}

// Accounts of groups 6 and 7 (expenses and income), judged by the first character of the cleaned
// code.
bool deGastosOIngresos(const std::string& codigo) {
    return EmpiezaPor(codigo, "6") || EmpiezaPor(codigo, "7");
}

// Splits the time point at midnight. The day comes from floor, so times before 1970 still get the
// right date, and the remainder gives hours, minutes and seconds. The result always has a value.
std::optional<readers::FechaCelda> deSysSeconds(std::chrono::sys_seconds t) {
    auto dias = std::chrono::floor<std::chrono::days>(t);
    std::chrono::year_month_day ymd(dias);
    std::chrono::hh_mm_ss hms(t - dias);
    readers::FechaCelda f;
    f.anio = static_cast<int>(ymd.year());
    f.mes = static_cast<int>(static_cast<unsigned>(ymd.month()));
    f.dia = static_cast<int>(static_cast<unsigned>(ymd.day()));
    f.hora = static_cast<int>(hms.hours().count());
    f.minuto = static_cast<int>(hms.minutes().count());
    f.segundo = static_cast<int>(hms.seconds().count());
    return f;
}

}  // namespace

// Reads row fila from column 1 up to hasta and stops at the first empty cell, so headers after a
// gap are not seen. emplace keeps the first column of a repeated header. With mayusculasSi,
// lookups must use uppercase names.
CabecerasHoja::CabecerasHoja(const readers::HojaCeldas& hoja, int fila, int hasta,
                             bool mayusculasSi)
    : hoja_(hoja), fila_(fila) {
    for (int c = 1; c <= hasta; ++c) {
        std::string t = readers::TextoCelda(hoja.celda(fila, c));
        if (t.empty())
            break;
        if (mayusculasSi)
            t = mayusculas(t);
        columnas_.emplace(t, c);
    }
}

std::optional<int> CabecerasHoja::Columna(const std::string& cabecera) const {
    auto it = columnas_.find(cabecera);
    if (it == columnas_.end())
        return std::nullopt;
    return it->second;
}

// A positive columna also fixes the position. For example, SUBCUENTA required at 3 but found at 4
// throws "debe ser la columna C y es la D". Both errors are FicheroNoValido, which rejects the
// file, not a row.
int CabecerasHoja::Exigir(const std::string& cabecera, int columna) const {
    auto c = Columna(cabecera);
    if (!c)
        throw FicheroNoValido("La hoja " + hoja_.nombre() + " no tiene la columna \"" + cabecera +
                              "\" en la fila " + std::to_string(fila_) + " de cabeceras");
    if (columna > 0 && *c != columna)
        throw FicheroNoValido("La columna \"" + cabecera + "\" de la hoja " + hoja_.nombre() +
                              " debe ser la columna " + readers::LetrasDeColumna(columna) +
                              " y es la " + readers::LetrasDeColumna(*c));
    return *c;
}

ImportacionExcel::ImportacionExcel(ContextoImportacion& ctx)
    : ctx_(ctx), esc_(std::make_unique<EscrituraContable>(ctx)) {}

ImportacionExcel::~ImportacionExcel() = default;

// Valid only once Cargar or one of the passes has created the log.
RegistroErrores& ImportacionExcel::Log() {
    return *registro_;
}

// Headers are checked before the log exists, so a sheet with wrong headers fails before any log is
// created. The log defaults to the workbook path plus ".log" unless FicheroLog is set, and a new
// RegistroErrores replaces any earlier one.
readers::LibroCeldas ImportacionExcel::Cargar(const std::filesystem::path& libro) {
    ctx_.Avance.texto("Cargando datos del fichero Excel");
    readers::LibroCeldas l = readers::AbrirLibro(libro);
    ComprobarCabeceras(l.hojaActiva());
    fichero_ = libro.filename().string();
    log_ = FicheroLog.empty() ? std::filesystem::path(libro.string() + ".log") : FicheroLog;
    registro_ = std::make_unique<RegistroErrores>(log_, false);
    ctx_.Avance.texto("Incorporando datos del fichero Excel a tabla temporal");
    return l;
}

// SUBCUENTA must be column C; the other four headers may be anywhere among the first eight
// columns.
void ImportacionExcel::ComprobarCabeceras(const readers::HojaCeldas& hoja) const {
    CabecerasHoja cab(hoja, 1, 8, true);
    cab.Exigir("SUBCUENTA", 3);
    for (const char* c : {"ASIENTO", "FECHA", "IMPORTE_DEBE", "IMPORTE_HABER"})
        cab.Exigir(c);
}

// Returns false without writing when no journal type is chosen, or when the user refuses (Rehusado
// is then set). A user stop in either pass still returns true. LeerDiarioExistente commits before
// the passes start.
bool ImportacionExcel::IniciarProceso(const std::filesystem::path& libro) {
    if (IdTipoDiario <= 0) {
        ctx_.Ui.Aviso("Aviso",
                      "\t\nDebe de seleccionar el Diario en donde se introducirán los Asientos "
                      "Contables");
        return false;
    }
    readers::LibroCeldas l = Cargar(libro);
    const readers::HojaCeldas& hoja = l.hojaActiva();
    const DiarioExistente existente = esc_->LeerDiarioExistente(kMarca);
    if (!esc_->AdmitirDiario(existente)) {
        Rehusado = true;
        return false;
    }
    yaImportados_ = existente.Importados;
    cuentas_ = CargarSubCuentas(hoja, l.fecha1904);
    ctx_.Avance.texto("Proceso terminado.");
    if (cuentas_.Detenido)
        return true;
    diario_ = IniciarProcesoDiario(hoja, l.fecha1904);
    if (diario_.Detenido)
        return true;
    if (Asientos.Regularizacion > 0)
        esc_->AjustarAsientRegularizacion(Asientos.Regularizacion);
    esc_->RecalcularSaldos();
    esc_->ActualizarContadores();
    ctx_.Ui.mensaje("¡¡  PROCESO TERMINADO  !!");
    return true;
}

// Runs only the accounts pass and commits explicitly, since no later step does so here.
void ImportacionExcel::SoloCuentas(const std::filesystem::path& libro) {
    readers::LibroCeldas l = Cargar(libro);
    cuentas_ = CargarSubCuentas(l.hojaActiva(), l.fecha1904);
    ctx_.Avance.texto("Proceso terminado.");
    esc_->Confirmar();
    if (!cuentas_.Detenido)
        ctx_.Ui.mensaje("¡¡  PROCESO TERMINADO  !!");
}

// When called without Cargar, the log goes to FicheroLog or "ImportacionExcel.log", and the sheet
// name stands for the file in messages. codigo and asiento live outside the row lambda so that the
// error-text lambda reports the failing row's values. The progress total excludes the header row.
ResultadoPase ImportacionExcel::CargarSubCuentas(const readers::HojaCeldas& hoja, bool fecha1904) {
    if (!registro_) {
        fichero_ = hoja.nombre();
        log_ = FicheroLog.empty() ? std::filesystem::path("ImportacionExcel.log") : FicheroLog;
        registro_ = std::make_unique<RegistroErrores>(log_, false);
    }
    CabecerasHoja cab(hoja, 1, 7, true);
    const int colSubcuenta = cab.Exigir("SUBCUENTA", 3);
    const auto colAsiento = cab.Columna("ASIENTO");
    const auto colNombre = cab.Columna("NOMBRE_CUENTA");
    const auto colDebe = cab.Columna("IMPORTE_DEBE");
    const auto colHaber = cab.Columna("IMPORTE_HABER");
    const AsientosEspeciales a = Asientos;

    ctx_.Avance.iniciar("PREPARANDO FICHERO DE SUBCTAS", std::max(0, hoja.ultimaFila() - 1));
    std::string codigo;
    int asiento = 0;
    int filaVacia = 0;
    RecorridoFilas recorrido(ctx_, Log(), kTitulo, fichero_);
    auto r = recorrido.Recorrer(
        2, hoja.ultimaFila(),
        [&](int fila) {
            CeldasFila c(hoja, fila, fecha1904);
            codigo.clear();
            asiento = 0;
            // The first row without SUBCUENTA ends the pass; its number is kept for the warning
            // below.
            if (c.Vacia(colSubcuenta)) {
                filaVacia = fila;
                return RecorridoFilas::Paso::Terminar;
            }
            // This pass does not carry entries over: an empty cell is 0.
            if (colAsiento)
                asiento = static_cast<int>(c.NumeroOCero(*colAsiento, "ASIENTO"));
            codigo = LimpiarCodigoCuenta(c.Texto(colSubcuenta));
            // The company's digit count comes from the first data row's cleaned code, counted in
            // characters: "43.000.001" gives 8.
            if (fila == 2)
                esc_->ActualizarDigitos(static_cast<int>(QString::fromStdString(codigo).size()));
            const std::string nombre = colNombre ? Izquierda(c.Texto(*colNombre), 50) : "";
            const double debe = colDebe ? c.NumeroOCero(*colDebe, "IMPORTE_DEBE") : 0.0;
            const double haber = colHaber ? c.NumeroOCero(*colHaber, "IMPORTE_HABER") : 0.0;
            ctx_.Avance.texto("Cuenta:  " + codigo + " - " + nombre);

            // For the opening entry, accounts outside groups 6 and 7 get initial and year n-1
            // balances, while those in groups 6 and 7 get only n-1 balances. The closing entry
            // fills the closing columns. For regularisation, debe and haber swap sides: debe 100
            // and haber 0 give SALDONMENOS1HABER 100 and SALDONMENOS1DEBE 0. Other entries write
            // only code and name.
            const bool apertura = a.Apertura > 0 && asiento == a.Apertura;
            EscrituraContable::Fila f{{"CODIGO_CTA", db::Value(codigo)}};
            if (colNombre)
                f.emplace_back("NOMBRE_CTA", db::Value(nombre));
            if (apertura) {
                if (!deGastosOIngresos(codigo)) {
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

            // An existing account is updated only when the row has a name, and then only its name
            // plus, for the opening entry, the four balances. Accounts in groups 6 and 7 get zeros
            // there. Closing and regularisation rows change only the name of an existing account.
            auto id = esc_->BuscarCuenta(codigo);
            if (!id) {
                esc_->InsertarCuenta(f);
            } else if (!codigo.empty() && !nombre.empty()) {
                EscrituraContable::Fila u{{"NOMBRE_CTA", db::Value(nombre)}};
                if (apertura) {
                    const bool gi = deGastosOIngresos(codigo);
                    u.emplace_back("INICIALDEBE_CTA", db::Value(gi ? 0.0 : debe));
                    u.emplace_back("INICIALHABER_CTA", db::Value(gi ? 0.0 : haber));
                    u.emplace_back("SALDONMENOS1DEBE_CTA", db::Value(gi ? 0.0 : debe));
                    u.emplace_back("SALDONMENOS1HABER_CTA", db::Value(gi ? 0.0 : haber));
                }
                esc_->ActualizarCuenta(*id, u);
            }
            return RecorridoFilas::Paso::Seguir;
        },
        [&](int fila) {
            return "Error al crear cuenta desde Excel\r\nAsiento: " + std::to_string(asiento) +
                   "\r\nCuenta: " + codigo + " (" + hoja.nombre() + ", fila " +
                   std::to_string(fila) + ")";
        });
    // The data end at the first row without SUBCUENTA; rows with data
    // after it are not imported, and the user is told so.
    if (filaVacia > 0) {
        // Only the first later row with a SUBCUENTA is reported, once in the log and once in a
        // dialog.
        for (int f = filaVacia + 1; f <= hoja.ultimaFila(); ++f)
            if (!hoja.celda(f, colSubcuenta).vacia()) {
                const std::string aviso =
                    "La hoja " + hoja.nombre() + " termina en la fila " +
                    std::to_string(filaVacia) +
                    ", que no tiene SUBCUENTA; las filas siguientes, desde la " +
                    std::to_string(f) + ", no se importan";
                Log().Escribir(aviso);
                ctx_.Ui.Aviso("Aviso", aviso);
                break;
            }
    }
    ctx_.Avance.texto("¡¡ PROCESO TERMINADO !!");
    return r;
}

// An empty cell, or serial 0, gives no date, and the caller keeps the carried one. Non-text cells
// are read as serial numbers. For text, one leading space is dropped. A text without dots that
// reads as a number is a serial. Otherwise the first Spanish month abbreviation found becomes its
// two-digit number and "-" becomes "/": "15-MAR-2023" becomes "15/03/2023". A text with dots gets
// "/" instead: "15.03.2023" becomes "15/03/2023". The text is parsed with the Spain settings, and
// an unreadable date rejects the row.
std::optional<readers::FechaCelda> ImportacionExcel::LeerFecha(const CeldasFila& c, int columna) {
    const readers::Celda& celda = c.Celda(columna);
    if (celda.vacia())
        return std::nullopt;
    auto deSerie = [&](double serie) -> std::optional<readers::FechaCelda> {
        if (serie == 0)
            return std::nullopt;  // the zero date: the carried one
        auto f = readers::FechaDeSerie(serie);
        if (!f)
            throw FilaRechazada("La " + c.Lugar(columna) + " (FECHA) tiene " +
                                readers::TextoCelda(celda) + ", que no es una fecha");
        return f;
    };
    if (celda.tipo != readers::Celda::Tipo::Texto)
        return deSerie(*c.Serie(columna, "FECHA"));
    std::string t = celda.texto;
    if (!t.empty() && t[0] == ' ')
        t.erase(0, 1);
    const auto regional = readers::RegionalSettings::spain();
    std::optional<std::chrono::sys_seconds> leida;
    if (t.find('.') == std::string::npos) {
        readers::Celda numero;
        numero.tipo = readers::Celda::Tipo::Texto;
        numero.texto = t;
        if (auto serie = readers::NumeroCelda(numero))
            return deSerie(*serie);
        static const char* const kMeses[] = {"ENE", "FEB", "MAR", "ABR", "MAY", "JUN",
                                             "JUL", "AGO", "SEP", "OCT", "NOV", "DIC"};
        std::string m = mayusculas(t);
        for (int i = 0; i < 12; ++i) {
            auto p = m.find(kMeses[i]);
            if (p != std::string::npos) {
                char dos[3];
                std::snprintf(dos, sizeof dos, "%02d", i + 1);
                m.replace(p, 3, dos);
                break;
            }
        }
        for (char& ch : m)
            if (ch == '-')
                ch = '/';
        leida = regional.parseDateTime(m);
    } else {
        for (char& ch : t)
            if (ch == '.')
                ch = '/';
        leida = regional.parseDateTime(t);
    }
    if (!leida)
        throw FilaRechazada("La " + c.Lugar(columna) + " (FECHA) tiene el texto \"" + celda.texto +
                            "\" donde se espera una fecha");
    return deSysSeconds(*leida);
}

// The carried state is asientoAnterior, linea and fechaAnterior. An empty ASIENTO cell continues
// the previous entry, and a new number restarts the line count. Each row first snapshots linea and
// the date so alDeshacer can restore them when the row is rejected. The log fallback is the same
// as in the accounts pass.
ResultadoPase ImportacionExcel::IniciarProcesoDiario(const readers::HojaCeldas& hoja,
                                                     bool fecha1904) {
    if (!registro_) {
        fichero_ = hoja.nombre();
        log_ = FicheroLog.empty() ? std::filesystem::path("ImportacionExcel.log") : FicheroLog;
        registro_ = std::make_unique<RegistroErrores>(log_, false);
    }
    CabecerasHoja cab(hoja, 1, 8, true);
    const int colSubcuenta = cab.Exigir("SUBCUENTA", 3);
    const auto colAsiento = cab.Columna("ASIENTO");
    const auto colFecha = cab.Columna("FECHA");
    const auto colConcepto = cab.Columna("CONCEPTO");
    const auto colDocumento = cab.Columna("DOCUMENTO");
    const auto colDebe = cab.Columna("IMPORTE_DEBE");
    const auto colHaber = cab.Columna("IMPORTE_HABER");
    const AsientosEspeciales a = Asientos;

    int asientoAnterior = 0, linea = 0;
    std::optional<readers::FechaCelda> fechaAnterior;
    // What a rejected row had changed of the carried state goes back.
    int guardaLinea = 0;
    std::optional<readers::FechaCelda> guardaFecha;
    int asiento = 0;
    std::string codigo;

    ctx_.Avance.iniciar("PREPARANDO FICHERO DE DIARIO", std::max(0, hoja.ultimaFila() - 1));
    RecorridoFilas recorrido(ctx_, Log(), kTitulo, fichero_);
    // The entry number stays: the rejected row's entry is rejected whole,
    // and its later rows (which may carry its number) are skipped with it.
    recorrido.alDeshacer = [&] {
        linea = guardaLinea;
        fechaAnterior = guardaFecha;
    };
    const auto idSysdba = static_cast<long long>(ctx_.IDSYSDBA);
    auto r = recorrido.Recorrer(
        2, hoja.ultimaFila(),
        [&](int fila) {
            CeldasFila c(hoja, fila, fecha1904);
            guardaLinea = linea;
            guardaFecha = fechaAnterior;
            codigo.clear();
            if (c.Vacia(colSubcuenta))
                return RecorridoFilas::Paso::Terminar;
            // An entry number of 0 (an empty or zero cell) takes the previous row's entry. A
            // different non-zero number starts a new entry with its line counter at 0.
            asiento = colAsiento ? static_cast<int>(c.NumeroOCero(*colAsiento, "ASIENTO")) : 0;
            if (colAsiento && !c.Vacia(*colAsiento))
                ctx_.Avance.texto("Asiento:  " + c.Texto(*colAsiento));
            if (asiento == 0) {
                asiento = asientoAnterior;
            } else if (asiento != asientoAnterior) {
                asientoAnterior = asiento;
                linea = 0;
            }
            recorrido.Asiento(std::to_string(asiento));
            // Entries an earlier run with kMarca wrote are passed over, so importing the workbook
            // again after an interruption adds only the missing entries.
            if (yaImportados_.count(asiento))
                return RecorridoFilas::Paso::YaImportada;
            // The date is read before the omissions below, so a date on an opening, closing or
            // zero-amount row still carries to later rows.
            if (colFecha) {
                if (auto f = LeerFecha(c, *colFecha))
                    fechaAnterior = f;
            }
            codigo = LimpiarCodigoCuenta(c.Texto(colSubcuenta));
            const std::string concepto = colConcepto ? c.Texto(*colConcepto) : "";
            const std::string documento = colDocumento ? c.Texto(*colDocumento) : "";
            // Amounts are rounded to 2 decimals before the zero test, so an amount of 0.004 counts
            // as zero.
            const double debe = Redondear2(colDebe ? c.NumeroOCero(*colDebe, "IMPORTE_DEBE") : 0.0);
            const double haber =
                Redondear2(colHaber ? c.NumeroOCero(*colHaber, "IMPORTE_HABER") : 0.0);

            // Opening and closing entries are not written to the journal, since their amounts went
            // into the account columns in the first pass. Regularisation lines are written and
            // adjusted afterwards.
            if ((a.Apertura > 0 && asiento == a.Apertura) || (a.Cierre > 0 && asiento == a.Cierre))
                return RecorridoFilas::Paso::Omitir;
            if (debe == 0 && haber == 0)
                return RecorridoFilas::Paso::Omitir;
            // InsertarApunte
            if (asiento == asientoAnterior) {
                ++linea;
            } else {
                linea = 1;
                asientoAnterior = asiento;
            }
            // Without a FECHA column, the message names column 2.
            if (!fechaAnterior)
                throw FilaRechazada("La " + c.Lugar(colFecha.value_or(2)) +
                                    " (FECHA) está vacía y no hay fecha de una fila anterior");
            // DEBEHABER_DIA is "D" whenever debe is non-zero, otherwise "H". Concept and document
            // are cut to 50 and 35 characters. kMarca lets LeerDiarioExistente of a later run
            // recognise these lines.
            EscrituraContable::Fila f{{"ID_TIPODIARIO_DIA", db::Value(IdTipoDiario)},
                                      {"NUMASIENTOORIGINAL_DIA", db::Value(asiento)},
                                      {"NUMASIENTOREORDENADO_DIA", db::Value(asiento)},
                                      {"LINEA_DIA", db::Value(linea)},
                                      {"FECHAASIENTO_DIA", Fecha(*fechaAnterior)},
                                      {"CUENTA_DIA", db::Value(codigo)},
                                      {"CUENTACONTRAPARTIDA_DIA", db::Value("")},
                                      {"CONCEPTOCODIGO_DIA", db::Value("")},
                                      {"CONCEPTONOMBRE_DIA", db::Value(Izquierda(concepto, 50))},
                                      {"DOCUMENTO_DIA", db::Value(Izquierda(documento, 35))},
                                      {"IMPORTEDEBE_DIA", db::Value(debe)},
                                      {"IMPORTEHABER_DIA", db::Value(haber)},
                                      {"DEBEHABER_DIA", db::Value(debe != 0 ? "D" : "H")},
                                      {"PUNTEO_DIA", db::Value(0)},
                                      {"SOPOR_REPER_DIA", db::Value("")},
                                      {"DOCUMENTOENLAZADO_DIA", db::Value("")},
                                      {"ID_USUARIOALTA_DIA", db::Value(idSysdba)},
                                      {"FECHAALTA_DIA", db::Value(db::DateTime::now())},
                                      {"TIPOX_DIA", db::Value(0)},
                                      {"TIPOASIENTO_DIA", db::Value(0)},
                                      {"FICHEROTRASPASO_DIA", db::Value(kMarca)}};
            esc_->InsertarApunte(f);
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

}  // namespace ledra
