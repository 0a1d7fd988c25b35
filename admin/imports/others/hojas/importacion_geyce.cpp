/*
 * Imports a GEYCE AGP chart of subaccounts and a journal from fixed-width text files.
 * IniciarProceso checks every record of both files before changing anything. A subaccounts file
 * then wipes the journal, the predefined entries and the auxiliary accounts, and loads the
 * accounts; a journal file is loaded unless that pass was stopped. Both passes go through
 * RecorridoFilas, which logs failures and, through Asiento, groups journal records by entry.
 * Journal lines are marked with kMarca, and a journal-only run reads the marked lines, asks before
 * adding to them and skips the entries listed in yaImportados_.
 */
#include "admin/imports/others/hojas/importacion_geyce.h"

#include <cmath>

#include "admin/imports/others/hojas/escritura_contable.h"
#include "admin/imports/registro_errores.h"
#include "components/avance_proceso.h"
#include "components/interaccion.h"
#include "platform/readers/text_exports/regional_settings.h"

namespace ledra {

namespace {

const char* const kTitulo = "Importación desde Formato GEYCE AGP";
// This is compared with the whole concept field (positions 34 to 63, 30 characters), so the
// trailing space is part of the match. A record's concept must read exactly this text to count as
// an opening balance.
const std::string kApertura = "Asiento de Apertura Ejercicio ";

// Removes every space wherever it is, so " 12 3" gives "123"; other blanks such as tabs stay.
std::string sinBlancos(std::string s) {
    std::string r;
    for (char c : s)
        if (c != ' ')
            r += c;
    return r;
}

// The padding of a fixed-width field is not part of its text.
std::string sinRelleno(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// Loads all records first, so that a pass can walk them by index and still report each record's
// own line number.
std::vector<readers::LineaAnchoFijo> leerTodo(const std::filesystem::path& f) {
    readers::LectorAnchoFijo lector(f);
    std::vector<readers::LineaAnchoFijo> lineas;
    readers::LineaAnchoFijo l;
    while (lector.Siguiente(l))
        lineas.push_back(l);
    return lineas;
}

// The fields of a journal record, read and checked.
struct Apunte {
    int anio = 0, mes = 0, dia = 0;
    int asiento = 0, linea = 0;
    std::string concepto;
    // "D" means debit; any other value is booked as credit.
    std::string lado;
    std::string codigo;
    double importe = 0;
};

Apunte leerApunte(const readers::LineaAnchoFijo& l, const std::string& fichero, int digitos) {
    // Spaces are removed before parsing with Spanish settings, so " 0012" reads as 12. Any field
    // that is still not a number stops the check, and the message gives the field's positions.
    auto entero = [&](std::size_t d, std::size_t h, const char* que) {
        std::string t = sinBlancos(l.Campo(d, h));
        auto v = readers::RegionalSettings::spain().parseInteger(t);
        if (!v)
            throw FicheroNoValido("La línea " + std::to_string(l.linea) + " del fichero " +
                                  fichero + " tiene \"" + l.Campo(d, h) + "\" como " + que +
                                  " (posiciones " + std::to_string(d) + " a " + std::to_string(h) +
                                  "), que no es un número");
        return static_cast<int>(*v);
    };
    Apunte a;
    a.anio = entero(7, 10, "año");
    a.mes = entero(11, 12, "mes");
    a.dia = entero(13, 14, "día");
    a.asiento = entero(15, 20, "asiento");
    a.linea = entero(21, 24, "línea");
    // std::chrono rejects dates that do not exist, such as 30/02/2023. A negative month or day
    // cast to unsigned becomes a large value and is rejected too.
    const std::chrono::year_month_day ymd{std::chrono::year(a.anio),
                                          std::chrono::month(static_cast<unsigned>(a.mes)),
                                          std::chrono::day(static_cast<unsigned>(a.dia))};
    if (!ymd.ok())
        throw FicheroNoValido("La línea " + std::to_string(l.linea) + " del fichero " + fichero +
                              " tiene la fecha " + l.Campo(13, 14) + "/" + l.Campo(11, 12) + "/" +
                              l.Campo(7, 10) + ", que no existe");
    a.concepto = l.Campo(34, 63);
    a.lado = l.Campo(64, 64);
    // The account code is built from two fields, joined and padded to DigitosCuentas by
    // DevolverCuentaFiltrada.
    a.codigo = ImportacionGEYCE::DevolverCuentaFiltrada(l.Campo(65, 68), l.Campo(69, 78), digitos);
    std::string imp = sinBlancos(l.Campo(79, 90));
    // The amount uses a point as its decimal separator, unlike the integers above: "   1234.50"
    // reads as 1234.5.
    readers::RegionalSettings punto;
    punto.decimalSeparator = '.';
    auto v = punto.parseDecimal(imp);
    if (!v)
        throw FicheroNoValido("La línea " + std::to_string(l.linea) + " del fichero " + fichero +
                              " tiene \"" + l.Campo(79, 90) +
                              "\" como importe (posiciones 79 a 90), que no es un número");
    a.importe = *v;
    return a;
}

}  // namespace

ImportacionGEYCE::ImportacionGEYCE(ContextoImportacion& ctx)
    : ctx_(ctx), esc_(std::make_unique<EscrituraContable>(ctx)) {}

ImportacionGEYCE::~ImportacionGEYCE() = default;

std::string ImportacionGEYCE::DevolverCuentaFiltrada(const std::string& prefijo,
                                                     const std::string& sufijo, int digitos) {
    std::string p = sinBlancos(prefijo), s = sinBlancos(sufijo);
    // Zeros go between the two parts until the required length is reached: "43" and "12" with 8
    // digits give "43000012". A code that already has that length or more is joined as it is and
    // never cut.
    if (static_cast<int>(p.size() + s.size()) < digitos)
        return p + std::string(static_cast<std::size_t>(digitos) - p.size() - s.size(), '0') + s;
    return p + s;
}

std::string ImportacionGEYCE::QuitarDoblesBlancos(std::string s) {
    // Each pair of spaces is erased and the search resumes at the same place. A run of three
    // spaces therefore leaves one and a run of four leaves none: "A   B" gives "A B", and "A    B"
    // gives "AB".
    for (std::size_t p = s.find("  "); p != std::string::npos; p = s.find("  ", p))
        s.erase(p, 2);
    return s;
}

std::filesystem::path ImportacionGEYCE::Log(const std::filesystem::path& f) const {
    return FicheroLog.empty() ? std::filesystem::path(f.string() + ".log") : FicheroLog;
}

void ImportacionGEYCE::ComprobarDiario(const std::filesystem::path& f) const {
    // Widths are checked first, and then each record is parsed as the load would parse it. A bad
    // date or number therefore throws before the database is touched.
    readers::LectorAnchoFijo::ComprobarAnchos(f, kAnchoDiario);
    readers::LectorAnchoFijo lector(f);
    readers::LineaAnchoFijo l;
    while (lector.Siguiente(l))
        leerApunte(l, f.filename().string(), DigitosCuentas);
}

bool ImportacionGEYCE::IniciarProceso(const std::filesystem::path& cuentas,
                                      const std::filesystem::path& diario) {
    // Returns without any notice when no journal type is set.
    if (IdTipoDiario <= 0)
        return false;
    // A path that is empty or not a regular file simply leaves that file out.
    const bool hayCuentas = !cuentas.empty() && std::filesystem::is_regular_file(cuentas);
    const bool hayDiario = !diario.empty() && std::filesystem::is_regular_file(diario);
    // Both files whole before anything is changed.
    if (hayCuentas)
        readers::LectorAnchoFijo::ComprobarAnchos(cuentas, kAnchoCuentas);
    if (hayDiario)
        ComprobarDiario(diario);
    yaImportados_.clear();
    // Only a journal-only run looks at what is already in the journal. With a subaccounts file,
    // the journal is deleted below, so there is nothing to keep.
    if (hayDiario && !hayCuentas) {
        const DiarioExistente existente = esc_->LeerDiarioExistente(kMarca);
        if (!esc_->AdmitirDiario(existente)) {
            // Rehusado lets the caller tell that the user refused; nothing has been written at
            // this point.
            Rehusado = true;
            return false;
        }
        yaImportados_ = existente.Importados;
    }
    if (hayCuentas) {
        EliminarPredefinidos();
        CargarSubCuentas(cuentas);
    }
    // cuentas_ holds the subaccounts pass's result, so a stop in that pass also skips the journal.
    if (hayDiario && !cuentas_.Detenido)
        CargarApuntesDiario(diario);
    ctx_.Ui.mensaje("¡¡ PROCESO TERMINADO !!");
    return true;
}

void ImportacionGEYCE::EliminarPredefinidos() {
    // These statements run in this order, each committed on its own. The predefined-entry rows,
    // the VAT account references and the journal go before the auxiliary accounts are zeroed and
    // deleted.
    for (const char* sql :
         {"DELETE FROM IVAASIENTOPREDEFINIDO", "DELETE FROM CONTRAPARTIDAS",
          "DELETE FROM LINEASASIENTOPREDEFINIDO", "DELETE FROM ASIENTOSPREDEFINIDOS",
          "UPDATE TABLAIVA SET CUENTAIVA_IVA = NULL, CUENTARECARGO_IVA = NULL, CUENTAIVACEE_IVA = "
          "NULL",
          "DELETE FROM DIARIO",
          "UPDATE CUENTASAUXILIARES SET INICIALDEBE_CTA = 0.0, INICIALHABER_CTA = 0.0, "
          "SALDONMENOS1DEBE_CTA = 0.0, SALDONMENOS1HABER_CTA = 0.0",
          "DELETE FROM CUENTASAUXILIARES"}) {
        esc_->Sentencia(sql).execute();
        esc_->Confirmar();
    }
}

void ImportacionGEYCE::CargarSubCuentas(const std::filesystem::path& f) {
    auto lineas = leerTodo(f);
    RegistroErrores log(Log(f), false);
    ctx_.Avance.iniciar("PREPARANDO FICHERO DE SUBCUENTAS", static_cast<int>(lineas.size()));
    std::string codigo, nombre;
    RecorridoFilas recorrido(ctx_, log, kTitulo, f.filename().string());
    cuentas_ = recorrido.Recorrer(
        0, static_cast<int>(lineas.size()) - 1,
        [&](int i) {
            const auto& l = lineas[static_cast<std::size_t>(i)];
            // codigo and nombre live outside the lambda so that the error text can name the
            // account being written.
            codigo = DevolverCuentaFiltrada(l.Campo(7, 10), l.Campo(11, 20), DigitosCuentas);
            nombre = sinRelleno(QuitarDoblesBlancos(l.Campo(21, 50)));
            const std::string nif = sinBlancos(l.Campo(51, 65));
            const std::string domicilio = sinRelleno(QuitarDoblesBlancos(l.Campo(66, 102)));
            const std::string postal = l.Campo(103, 107);
            // Uses the first phone field, or the second when the first is blank.
            std::string telefono = sinBlancos(l.Campo(144, 152));
            if (telefono.empty())
                telefono = sinBlancos(l.Campo(153, 161));
            ctx_.Avance.texto("Cuenta:  " + codigo + " - " + nombre);
            // An existing code is left as it is, its data is not updated, and the record counts as
            // done.
            if (esc_->BuscarCuenta(codigo))
                return RecorridoFilas::Paso::Seguir;
            auto id = esc_->InsertarCuenta({{"CODIGO_CTA", db::Value(codigo)},
                                            {"NOMBRE_CTA", db::Value(nombre)},
                                            {"RECARGOSN_CTA", db::Value(0)},
                                            {"INICIALDEBE_CTA", db::Value(0.0)},
                                            {"INICIALHABER_CTA", db::Value(0.0)},
                                            {"CIERREDEBE_CTA", db::Value(0.0)},
                                            {"CIERREHABER_CTA", db::Value(0.0)},
                                            {"SALDONMENOS1DEBE_CTA", db::Value(0.0)},
                                            {"SALDONMENOS1HABER_CTA", db::Value(0.0)}});
            // Auxiliary data (NIF, name, address, phone, postcode) is written only when the record
            // has a NIF, tied to the new account's id.
            if (!nif.empty())
                esc_->InsertarDatosAuxiliares(
                    {{"NIF_DAT", db::Value(nif)},
                     {"NOMBRE_DAT", db::Value(nombre)},
                     {"DOMICILIO_VIAPUBLICA_DAT", db::Value(domicilio)},
                     {"TELEFONO1_DAT", db::Value(telefono)},
                     {"CODIGOPOSTAL_DAT", db::Value(postal)},
                     {"ID_CUENTASAUXILIARES_DAT", db::Value(static_cast<long long>(id))}});
            return RecorridoFilas::Paso::Seguir;
        },
        [&](int i) {
            return "Error al crear la cuenta " + codigo + " - " + nombre + " (" +
                   f.filename().string() + ", línea " +
                   std::to_string(lineas[static_cast<std::size_t>(i)].linea) + ")";
        });
}

void ImportacionGEYCE::CargarApuntesDiario(const std::filesystem::path& f) {
    auto lineas = leerTodo(f);
    RegistroErrores log(Log(f), false);
    const std::string fichero = f.filename().string();
    // These hold the state carried across records: the current entry, the running line counter
    // written to LINEA_DIA, and the last line number read from the file within that entry. gLinea
    // and gLineaAnterior save the last two at the start of each record for alDeshacer.
    int asientoAnterior = 0, linea = 0, lineaAnterior = 0;
    int gLinea = 0, gLineaAnterior = 0;
    Apunte a;
    ctx_.Avance.iniciar("PREPARANDO FICHERO DE DIARIO", static_cast<int>(lineas.size()));
    RecorridoFilas recorrido(ctx_, log, kTitulo, fichero);
    // The entry number stays: the rejected line's entry is rejected whole,
    // and its later lines (which may carry its number) are skipped with it.
    recorrido.alDeshacer = [&] {
        linea = gLinea;
        lineaAnterior = gLineaAnterior;
    };
    const auto idSysdba = static_cast<long long>(ctx_.IDSYSDBA);
    diario_ = recorrido.Recorrer(
        0, static_cast<int>(lineas.size()) - 1,
        [&](int i) {
            gLinea = linea;
            gLineaAnterior = lineaAnterior;
            a = leerApunte(lineas[static_cast<std::size_t>(i)], fichero, DigitosCuentas);
            ctx_.Avance.texto("Asiento:  " + std::to_string(a.asiento) + "  Cuenca: " + a.codigo +
                              " - " + a.concepto);
            const double importe = Redondear2(a.importe);
            // The amount is rounded to two decimals first, so 0.004 counts as zero and its record
            // is skipped.
            if (importe == 0)
                return RecorridoFilas::Paso::Omitir;
            const bool debe = a.lado == "D";
            // An opening record is handled before the entry numbering. It sets the account's
            // initial and previous-year balance on its own side, writes no journal line and joins
            // no entry group.
            if (a.concepto == kApertura) {
                // The opening balance of the record's side; the other side
                // keeps what an earlier record of the account gave it.
                db::Statement& s = esc_->Sentencia(
                    debe ? "UPDATE CUENTASAUXILIARES SET INICIALDEBE_CTA = :IMPORTE, "
                           "SALDONMENOS1DEBE_CTA = :IMPORTE WHERE (CODIGO_CTA = :PARCODIGO)"
                         : "UPDATE CUENTASAUXILIARES SET INICIALHABER_CTA = :IMPORTE, "
                           "SALDONMENOS1HABER_CTA = :IMPORTE WHERE (CODIGO_CTA = :PARCODIGO)");
                s.setParam("IMPORTE", db::Value(importe));
                s.setParam("PARCODIGO", db::Value(a.codigo));
                s.execute();
                return RecorridoFilas::Paso::Seguir;
            }
            // An entry number of 0 continues the previous entry.
            int asiento = a.asiento == 0 ? asientoAnterior : a.asiento;
            recorrido.Asiento(std::to_string(asiento));
            // Entries already written in the journal are reported record by record as already
            // imported, after their group has been named.
            if (yaImportados_.count(asiento))
                return RecorridoFilas::Paso::YaImportada;
            // The line number written is the count of records seen in the entry, not the line
            // field from the file.
            if (asiento == asientoAnterior) {
                ++linea;
            } else {
                linea = 1;
                asientoAnterior = asiento;
                lineaAnterior = 0;  // line numbers are compared inside an entry
            }
            int numero = a.linea == 0 ? lineaAnterior : a.linea;
            if (numero == lineaAnterior)
                return RecorridoFilas::Paso::Omitir;
            lineaAnterior = numero;
            readers::FechaCelda fecha{a.anio, a.mes, a.dia};
            // Both entry-number columns take the file's number, and FICHEROTRASPASO_DIA carries
            // kMarca so that a later run can find these lines.
            esc_->InsertarApunte({{"ID_TIPODIARIO_DIA", db::Value(IdTipoDiario)},
                                  {"NUMASIENTOORIGINAL_DIA", db::Value(asiento)},
                                  {"NUMASIENTOREORDENADO_DIA", db::Value(asiento)},
                                  {"LINEA_DIA", db::Value(linea)},
                                  {"FECHAASIENTO_DIA", Fecha(fecha)},
                                  {"CUENTA_DIA", db::Value(a.codigo)},
                                  {"CUENTACONTRAPARTIDA_DIA", db::Value("")},
                                  {"CONCEPTOCODIGO_DIA", db::Value("")},
                                  {"DOCUMENTO_DIA", db::Value("")},
                                  {"CONCEPTONOMBRE_DIA", db::Value(a.concepto)},
                                  {"IMPORTEDEBE_DIA", db::Value(debe ? importe : 0.0)},
                                  {"IMPORTEHABER_DIA", db::Value(debe ? 0.0 : importe)},
                                  {"DEBEHABER_DIA", db::Value(a.lado)},
                                  {"PUNTEO_DIA", db::Value(0)},
                                  {"SOPOR_REPER_DIA", db::Value("")},
                                  {"DOCUMENTOENLAZADO_DIA", db::Value("")},
                                  {"ID_USUARIOALTA_DIA", db::Value(idSysdba)},
                                  {"FECHAALTA_DIA", db::Value(db::DateTime::now())},
                                  {"TIPOX_DIA", db::Value(0)},
                                  {"TIPOASIENTO_DIA", db::Value(0)},
                                  {"FICHEROTRASPASO_DIA", db::Value(kMarca)}});
            return RecorridoFilas::Paso::Seguir;
        },
        [&](int i) {
            // The line given is the record's own line in the file, taken from the loaded record
            // rather than the index i.
            return "Error al crear el apunte del asiento " + std::to_string(a.asiento) + " (" +
                   fichero + ", línea " +
                   std::to_string(lineas[static_cast<std::size_t>(i)].linea) + ")";
        });
}

}  // namespace ledra
