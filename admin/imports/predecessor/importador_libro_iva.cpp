/*
 * Imports VAT-book records, one invoice each with up to three taxable bases, into LIBROIVA with
 * one BASESLIBROIVA row per non-zero base. Iniciar loads the VAT-linked rows of CONVERSIONL7 into
 * a map from series, kind and key to journal line, together with the whole VAT type table.
 * ImportarRegistro uses them to link each record, find or create its account and VAT types, and
 * update a record stored before or insert a new one. Created accounts and types are cached, and
 * each creation pushes an undo step onto deshacer_ that RegistroDeshecho replays newest first when
 * the record is rolled back. Terminar stores the highest counter of each series and kind in
 * EMPRESAS.
 */
#include "admin/imports/predecessor/importador_libro_iva.h"

#include <cmath>

namespace ledra {

namespace {

// Wraps a 64-bit value as the long long the database value type takes.
db::Value entero(std::int64_t v) {
    return db::Value(static_cast<long long>(v));
}

// Empty text is bound as SQL NULL.
db::Value textoONulo(const std::string& t) {
    return t.empty() ? db::Value() : db::Value(t);
}

// A NULL column reads as 0.
std::int64_t enteroONulo(const db::Value& v) {
    return v.isNull() ? 0 : v.asInt();
}

// A NULL column reads as empty text.
std::string texto(const db::Value& v) {
    return v.isNull() ? std::string() : v.asString();
}

constexpr const char* kNombreCuentaCreada = "CUENTA CREADA DESDE EL TRASPASO DE LEDRA7";
constexpr const char* kNombreTipoCreado = "Tipo de Iva creado durante el traspaso de Ledra7";

// The holder's columns: the record's name of them and the account's.
const std::pair<const char*, const char*> kDatosTitular[] = {
    {"NIF_LIVA", "NIF_DAT"},
    {"DOMICILIO_SG_LIVA", "DOMICILIO_SG_DAT"},
    {"DOMICILIO_VIAPUBLICA_LIVA", "DOMICILIO_VIAPUBLICA_DAT"},
    {"DOMICILIO_NUMERO_LIVA", "DOMICILIO_NUMERO_DAT"},
    {"DOMICILIO_ESCALERA_LIVA", "DOMICILIO_ESCALERA_DAT"},
    {"DOMICILIO_PISO_LIVA", "DOMICILIO_PISO_DAT"},
    {"DOMICILIO_PUERTA_LIVA", "DOMICILIO_PUERTA_DAT"},
    {"TELEFONO1_LIVA", "TELEFONO1_DAT"},
    {"CODIGOPOSTAL_LIVA", "CODIGOPOSTAL_DAT"},
    {"POBLACION_LIVA", "POBLACION_DAT"},
    {"PROVINCIA_LIVA", "PROVINCIA_DAT"},
};

}  // namespace

// Fields are numbered from 1 in the order added: 1 to 12 are the header (3 VAT key, 7 date, 11
// counterpart, 12 account), then blocks of eight start at 13, 21 and 29, holding class, operation,
// deductible, VAT %, surcharge %, base, VAT amount and surcharge amount, and retention is 37.
TImportadorLibroIva::TImportadorLibroIva(ContextoImportacion& contexto)
    : TImportadorDatos(contexto) {
    AgregarCampo("TIPOX_LIVA", 1);
    AgregarCampo("SOPOR_REPER_LIVA", 3);
    AgregarCampo("CLAVEIVA", 1, true);
    AgregarCampo("DEFINITIVO_LIVA", 1);
    AgregarCampo("SERIE_LIVA", 3);
    AgregarCampo("NUMERO_LIVA", 1);
    AgregarCampo("FECHAFACTURA_LIVA", 4);
    AgregarCampo("PERIODOLIQUIDACION_LIVA", 1);
    AgregarCampo("MESLIQUIDACION_LIVA", 1, true);
    AgregarCampo("MODELO347SN_LIVA", 1);
    AgregarCampo("CONTRAPARTIDA_LIVA", 3);
    AgregarCampo("CUENTA_LIVA", 3, true);
    for (const char* k : {"1", "2", "3"}) {
        const std::string p(k);
        AgregarCampo(p + "CLASEIVA", 1, true);
        AgregarCampo(p + "OPERACION", 3, true);
        AgregarCampo(p + "DEDUCIBLE", 3, true);
        AgregarCampo(p + "%IVA", 2, true);
        AgregarCampo(p + "%RECARGO", 2, true);
        AgregarCampo(p + "BASEIMPONIBLE", 2, true);
        AgregarCampo(p + "IMPORTEIVA", 2, true);
        AgregarCampo(p + "IMPORTERECARGO", 2, true);
    }
    AgregarCampo("RETENCIONIVA_LIVA", 2, true);
}

void TImportadorLibroIva::Iniciar() {
    // The conversion table has no index: it is read once, and only its
    // VAT-linked lines are kept.
    db::Statement& conv = Sentencia(
        "SELECT TIPODIA_CON, TIPOIVA_CON, CLAVEIVA_CON, IDDIARIO_CON FROM CONVERSIONL7 "
        "WHERE CLAVEIVA_CON > 0 AND IDDIARIO_CON IS NOT NULL AND TIPODIA_CON IS NOT NULL "
        "ORDER BY IDCONVERSIONL7_CON");
    conv.openCursor();
    // emplace never overwrites, so of repeated keys the first row, the lowest id by the ordering,
    // is the one kept.
    while (conv.fetch())
        conversion_.emplace(
            std::make_tuple(conv.value(0u).asInt(), texto(conv.value(1u)), conv.value(2u).asInt()),
            conv.value(3u).asInt());
    conv.closeCursor();

    // The search is by code; BuscarCuenta takes only a row whose code matches exactly.
    buscarCuenta_ = &Sentencia(
        "SELECT IDCUENTASAUXILIARES_CTA, CODIGO_CTA,\r\n       NOMBRE_CTA, RECARGOSN_CTA\r\n"
        "FROM CUENTASAUXILIARES\r\nWHERE CODIGO_CTA = :ParCodigo");
    // Created accounts get zero balances and every flag at 0; the id comes back through RETURNING.
    insertarCuenta_ = &Sentencia(
        "INSERT INTO CUENTASAUXILIARES (IDCUENTASAUXILIARES_CTA, CODIGO_CTA, NOMBRE_CTA, "
        "RECARGOSN_CTA, NOINCLUIREN347SN_CTA, CUENTATIPOVARIOSSN_CTA, SALDONMENOS2DEBE_CTA, "
        "SALDONMENOS2HABER_CTA) VALUES (GEN_ID(GENIDCUENTASAUXILIARES, 1), :CODIGO_CTA, "
        ":NOMBRE_CTA, 0, 0, 0, 0, 0) RETURNING IDCUENTASAUXILIARES_CTA");
    // The holder columns follow kDatosTitular's order, which BuscarCuenta relies on when it reads
    // them from index 2.
    std::string columnas;
    for (const auto& [libro, datos] : kDatosTitular)
        columnas += std::string(", D.") + datos;
    // The LEFT JOIN still yields a row for an account without DATOSAUXILIARES, with NULL holder
    // columns.
    datosCuenta_ = &Sentencia("SELECT C.NOMBRE_CTA, D.NOMBRE_DAT" + columnas +
                              " FROM CUENTASAUXILIARES C LEFT JOIN DATOSAUXILIARES D ON "
                              "(C.IDCUENTASAUXILIARES_CTA = D.ID_CUENTASAUXILIARES_DAT) "
                              "WHERE (C.IDCUENTASAUXILIARES_CTA = :ParIdCuenta)");
    // When several records share a journal line, the one with the lowest id is taken.
    buscarRegistro_ = &Sentencia(
        "SELECT IDLIBROIVA_LIVA FROM LIBROIVA WHERE (ID_DIARIO_LIVA = :ParIdDiario) "
        "ORDER BY IDLIBROIVA_LIVA");
    // Finds a record stored without journal line by series, kind and counter, so a later import
    // can attach the line to it.
    buscarSinDiario_ = &Sentencia(
        "SELECT IDLIBROIVA_LIVA FROM LIBROIVA WHERE ID_DIARIO_LIVA IS NULL AND TIPOX_LIVA = :T "
        "AND SOPOR_REPER_LIVA = :S AND CONTADOR_LIVA = :C ORDER BY IDLIBROIVA_LIVA");
    borrarBases_ = &Sentencia("DELETE FROM BASESLIBROIVA WHERE ID_LIBROIVA_BIVA = :ParIdLibroIva");
    maximoCodigo_ =
        &Sentencia("SELECT MAX(CODIGO_IVA) AS CODIGO FROM TABLAIVA WHERE SOPOR_REPER_IVA = :SR");
    // Types with id 0 or below are left out of the match list.
    leerTipos_ = &Sentencia(
        "SELECT IDTABLAIVA_IVA, SOPOR_REPER_IVA, CLASEIVA_IVA, OPERACIONIVA_IVA, "
        "DEDUCIBLESN_IVA, PORCENTAJEIVA_IVA, PORCENTAJERECARGO_IVA, CUENTAIVA_IVA, "
        "CUENTARECARGO_IVA FROM TABLAIVA WHERE IDTABLAIVA_IVA > 0 ORDER BY IDTABLAIVA_IVA");
    // The statement prepared just above must exist before LeerTipos runs.
    LeerTipos();
}

// Rebuilds the type list from the table in id order; a NULL class or deductible flag reads as 0.
void TImportadorLibroIva::LeerTipos() {
    tipos_.clear();
    leerTipos_->openCursor();
    while (leerTipos_->fetch()) {
        TipoIva t;
        t.id = leerTipos_->value(0u).asInt();
        t.soporReper = texto(leerTipos_->value(1u));
        t.clase = enteroONulo(leerTipos_->value(2u));
        t.operacion = texto(leerTipos_->value(3u));
        t.deducible = enteroONulo(leerTipos_->value(4u));
        db::Value pi = leerTipos_->value(5u), pr = leerTipos_->value(6u);
        // NULL percentages become NaN, which is unequal to every number, so BuscarTipo never
        // matches such a type and creates a new one.
        t.porcentajeIva = pi.isNull() ? std::nan("") : pi.asDouble();
        t.porcentajeRecargo = pr.isNull() ? std::nan("") : pr.asDouble();
        t.cuentaIva = leerTipos_->value(7u);
        t.cuentaRecargo = leerTipos_->value(8u);
        tipos_.push_back(std::move(t));
    }
    leerTipos_->closeCursor();
}

std::string TImportadorLibroIva::TextoRegistro() const {
    return "Traspasando Apunte IVA Nº.  " + Campo(3);
}

// Newest steps run first, so each pop_back in a type undo removes the type its own push_back
// added.
void TImportadorLibroIva::RegistroDeshecho() {
    for (auto it = deshacer_.rbegin(); it != deshacer_.rend(); ++it)
        (*it)();
    deshacer_.clear();
}

// Accounts are cached by code for the run; the returned reference stays valid while its entry
// stays in the std::map.
const TImportadorLibroIva::Cuenta& TImportadorLibroIva::BuscarCuenta(const std::string& codigo) {
    if (auto it = cuentas_.find(codigo); it != cuentas_.end())
        return it->second;
    Cuenta c;
    bool hallada = false;
    buscarCuenta_->setParam("ParCodigo", db::Value(codigo));
    buscarCuenta_->openCursor();
    // The first row whose code matches exactly wins; the rest are ignored.
    while (!hallada && buscarCuenta_->fetch())
        if (texto(buscarCuenta_->value(1u)) == codigo) {
            hallada = true;
            c.id = buscarCuenta_->value(0u).asInt();
            c.nombre = texto(buscarCuenta_->value(2u));
            c.recargo = static_cast<int>(enteroONulo(buscarCuenta_->value(3u)));
        }
    buscarCuenta_->closeCursor();
    if (!hallada) {
        insertarCuenta_->setParam("CODIGO_CTA", db::Value(codigo));
        insertarCuenta_->setParam("NOMBRE_CTA", db::Value(kNombreCuentaCreada));
        insertarCuenta_->execute();
        c.id = insertarCuenta_->output(0u).asInt();
        // The record names the new account by its code.
        c.nombre = codigo;
        c.recargo = 0;
    }
    // The holder of the invoice, from the account's data.
    datosCuenta_->setParam("ParIdCuenta", entero(c.id));
    datosCuenta_->openCursor();
    // With the join row found, NOMBRE_LIVA takes the holder name from DATOSAUXILIARES, or the
    // account name when that is empty; without a row datos stays empty and ImportarRegistro fills
    // the names itself.
    if (datosCuenta_->fetch()) {
        const std::string nombreDatos = texto(datosCuenta_->value(1u));
        c.datos.emplace_back(
            "NOMBRE_LIVA", nombreDatos.empty() ? datosCuenta_->value(0u) : db::Value(nombreDatos));
        // Index 2 is the first holder column, after the two names.
        unsigned i = 2;
        for (const auto& [libro, datos] : kDatosTitular)
            c.datos.emplace_back(libro, datosCuenta_->value(i++));
    }
    datosCuenta_->closeCursor();
    auto [it, nueva] = cuentas_.emplace(codigo, std::move(c));
    // Only a created account is dropped on rollback, since its row goes with the record; an
    // account found in the database stays cached.
    if (!hallada)
        deshacer_.push_back([this, codigo] { cuentas_.erase(codigo); });
    return it->second;
}

// Base k's fields start at p: for base 2, p is 21, so operation is 22, deductible 23, VAT % 24 and
// surcharge % 25.
const TImportadorLibroIva::TipoIva& TImportadorLibroIva::BuscarTipo(int base, std::int64_t clase) {
    const int p = 13 + 8 * (base - 1);
    const std::string& sr = Campo(2);
    const std::string& operacion = Campo(p + 1);
    const double porcentajeIva = Decimal(p + 3);
    const double porcentajeRecargo = Decimal(p + 4);
    // Output VAT matches whatever its deductible flag.
    const bool repercutido = sr == "R";
    // For output VAT an empty or unreadable deductible field counts as 0 and takes no part in
    // matching; for input VAT it is read with Entero and must equal the type's flag.
    const std::int64_t deducible = repercutido ? EnteroSiEs(p + 2).value_or(0) : Entero(p + 2);
    // Types are scanned in list order and the first equal in kind, class, operation, deductible
    // where it counts, and both percentages, compared exactly as doubles, is returned.
    for (const TipoIva& t : tipos_)
        if (t.soporReper == sr && t.clase == clase && t.operacion == operacion &&
            (repercutido || t.deducible == deducible) && t.porcentajeIva == porcentajeIva &&
            t.porcentajeRecargo == porcentajeRecargo)
            return t;

    // A new type, coded after the highest code of its kind.
    std::string codigo = "01";
    // With no type of this kind yet the code stays "01"; otherwise it is the highest code plus one
    // without leading zeros, so "07" gives "8".
    maximoCodigo_->setParam("SR", db::Value(sr));
    maximoCodigo_->openCursor();
    if (maximoCodigo_->fetch() && !maximoCodigo_->value(0u).isNull()) {
        const std::string maximo = maximoCodigo_->value(0u).asString();
        if (auto n = readers::RegionalSettings{}.parseInteger(maximo)) {
            codigo = std::to_string(*n + 1);
        } else if (base == 1) {
            codigo = "99";
        } else {
            // The cursor is closed before throwing so the next record can open the statement
            // again.
            maximoCodigo_->closeCursor();
            throw std::runtime_error("Tabla del Iva: el código \"" + maximo +
                                     "\" no es un número y no se puede numerar el tipo nuevo");
        }
    }
    maximoCodigo_->closeCursor();
    TipoIva t;
    t.soporReper = sr;
    t.clase = clase;
    t.operacion = operacion;
    // A created output type stores the deductible field as read by Entero, not the 0 used for
    // matching.
    t.deducible = repercutido ? Entero(p + 2) : deducible;
    t.porcentajeIva = porcentajeIva;
    t.porcentajeRecargo = porcentajeRecargo;
    // RECARGOSN_IVA is 0 only when the surcharge % field is exactly "0", and 1 for any other text,
    // empty included.
    t.id = InsertarFila("TABLAIVA", "IDTABLAIVA_IVA", "GENIDTABLAIVA",
                        {{"CODIGO_IVA", db::Value(codigo)},
                         {"SOPOR_REPER_IVA", db::Value(sr)},
                         {"CLASEIVA_IVA", entero(clase)},
                         {"OPERACIONIVA_IVA", db::Value(operacion)},
                         {"DEDUCIBLESN_IVA", entero(t.deducible)},
                         {"PORCENTAJEIVA_IVA", db::Value(porcentajeIva)},
                         {"PORCENTAJERECARGO_IVA", db::Value(porcentajeRecargo)},
                         {"NOMBRE_IVA", db::Value(kNombreTipoCreado)},
                         {"RECARGOSN_IVA", db::Value(Campo(p + 4) == "0" ? 0 : 1)}});
    // The returned reference points into tipos_ and holds only until the next push_back; the undo
    // step pops this type off again on rollback.
    tipos_.push_back(std::move(t));
    deshacer_.push_back([this] { tipos_.pop_back(); });
    return tipos_.back();
}

void TImportadorLibroIva::ImportarRegistro() {
    // Undo steps cover only the record in hand, and the texts for Rechazo start empty for each
    // record.
    deshacer_.clear();
    tipox_ = soporReper_ = definitivo_ = serie_ = numero_ = fecha_ = nombreCuenta_ =
        contrapartida_ = std::string();
    // A line with fewer than 36 fields is rejected before anything is written.
    if (RegistroN7().size() < 36)
        throw std::runtime_error("La línea tiene " + std::to_string(RegistroN7().size()) +
                                 " campos y se esperaban 37");
    // Only "1" is series 1; any other text, empty included, is stored as 0.
    const std::int64_t tipox = Campo(1) == "1" ? 1 : 0;
    tipox_ = std::to_string(tipox);
    soporReper_ = Campo(2);
    const std::int64_t clave = Entero(3);
    // An empty definitive field reads as 0, and an empty or unreadable date is stored as NULL.
    const std::int64_t definitivo = Campo(4).empty() ? 0 : Entero(4);
    definitivo_ = std::to_string(definitivo);
    serie_ = Campo(5);
    numero_ = Campo(6);
    const std::optional<db::DateTime> fecha = Campo(7).empty() ? std::nullopt : FechaSiEs(7);
    fecha_ = fecha ? fecha->toString(false) : std::string();
    contrapartida_ = Campo(11);

    // The journal line, when the conversion table knows it.
    std::optional<std::int64_t> idDiario;
    // The key is the series as read by Entero, the kind and the VAT key; with no match the record
    // is saved without journal line after a warning.
    if (auto linea = conversion_.find(std::make_tuple(Entero(1), Campo(2), clave));
        linea != conversion_.end())
        idDiario = linea->second;
    else
        Aviso("no se encuentra el apunte del diario de este registro (serie " + Campo(1) + ", " +
              Campo(2) + ", clave " + Campo(3) +
              "): se guarda sin apunte; importe el diario de la misma exportación y después "
              "este fichero otra vez para enlazarlo");

    // The account comes from field 12 and is created when missing.
    const Cuenta& cuenta = BuscarCuenta(Campo(12));
    nombreCuenta_ = cuenta.nombre;

    // Columns shared by insert and update; creation date, user and sums are added only on insert
    // below, so an update leaves them as they were.
    Fila fila{
        {"CONTADOR_LIVA", entero(clave)},
        {"TIPOX_LIVA", entero(tipox)},
        {"SOPOR_REPER_LIVA", db::Value(soporReper_)},
        {"DEFINITIVO_LIVA", entero(definitivo)},
        {"SERIE_LIVA", db::Value(serie_)},
        {"NUMERO_LIVA", db::Value(numero_)},
        {"FECHAFACTURA_LIVA", fecha ? db::Value(*fecha) : db::Value()},
        {"PERIODOLIQUIDACION_LIVA", db::Value(0)},
        {"MODELO347SN_LIVA", db::Value(1)},
        {"CONTRAPARTIDA_LIVA", textoONulo(contrapartida_)},
        {"ID_CUENTAAUXILIAR_LIVA", entero(cuenta.id)},
        {"NOMBRECUENTA_LIVA", db::Value(cuenta.nombre)},
        {"RECARGOSN_LIVA", db::Value(cuenta.recargo)},
        {"ID_DIARIO_LIVA", idDiario ? entero(*idDiario) : db::Value()},
        {"DEDUCIBLESN_LIVA", db::Value(0)},
        {"BASERETENCION_LIVA", db::Value(0.0)},
        {"PORCENTAJERETENCION_LIVA", db::Value(0.0)},
        {"IMPORTERETENCION_LIVA", db::Value(0.0)},
        {"SUPLIDOS_LIVA", db::Value(0.0)},
        {"GASTOSADUANA_LIVA", db::Value(0.0)},
        {"BLOQUEADOSN_LIVA", db::Value(0)},
        {"LEASING_SN_LIVA", db::Value(0)},
    };
    // Without holder data, NOMBRE_LIVA takes the account's name and every holder column is set
    // NULL.
    if (cuenta.datos.empty()) {
        fila.emplace_back("NOMBRE_LIVA", db::Value(cuenta.nombre));
        for (const auto& [libro, datos] : kDatosTitular)
            fila.emplace_back(libro, db::Value());
    } else {
        fila.insert(fila.end(), cuenta.datos.begin(), cuenta.datos.end());
    }

    std::optional<std::int64_t> existente;
    // A record is matched by journal line first; failing that, even with a known line, among
    // records without line by series, kind and counter, so one stored unlinked before is updated
    // and gains its link.
    if (idDiario) {
        buscarRegistro_->setParam("ParIdDiario", entero(*idDiario));
        buscarRegistro_->openCursor();
        if (buscarRegistro_->fetch())
            existente = buscarRegistro_->value(0u).asInt();
        buscarRegistro_->closeCursor();
    }
    if (!existente) {
        // Stored before without its journal line: the same record.
        buscarSinDiario_->setParam("T", entero(tipox));
        buscarSinDiario_->setParam("S", db::Value(soporReper_));
        buscarSinDiario_->setParam("C", entero(clave));
        buscarSinDiario_->openCursor();
        if (buscarSinDiario_->fetch())
            existente = buscarSinDiario_->value(0u).asInt();
        buscarSinDiario_->closeCursor();
    }

    std::int64_t id;
    if (existente) {
        id = *existente;
        // After the update every base of the record is deleted, since the loop below writes them
        // all again.
        ActualizarFila("LIBROIVA", "IDLIBROIVA_LIVA", id, fila);
        borrarBases_->setParam("ParIdLibroIva", entero(id));
        borrarBases_->execute();
    } else {
        fila.emplace_back("FECHAALTA_LIVA", db::Value(db::DateTime::now()));
        fila.emplace_back("ID_USUARIOALTA_LIVA", db::Value(Contexto().IDSYSDBA));
        // New records start with zero sums and total.
        fila.emplace_back("SUMBASEIMPONIBLE_LIVA", db::Value(0.0));
        fila.emplace_back("SUMIMPORTEIVA_LIVA", db::Value(0.0));
        fila.emplace_back("SUMIMPORTERECARGO_LIVA", db::Value(0.0));
        fila.emplace_back("TOTALFACTURA_LIVA", db::Value(0.0));
        id = InsertarFila("LIBROIVA", "IDLIBROIVA_LIVA", "GENIDLIBROIVA", fila);
    }

    for (int k = 1; k <= 3; ++k) {
        const int p = 13 + 8 * (k - 1);
        if (Campo(p + 5).empty()) {
            Aviso("la base " + std::to_string(k) + " (campo " + std::to_string(p + 5) +
                  ") está vacía: el registro se guarda sin ella");
            continue;
        }
        const std::int64_t clase = Campo(p).empty() ? 1 : Entero(p);
        const double base = Decimal(p + 5);
        if (base == 0)
            continue;
        const TipoIva& tipo = BuscarTipo(k, clase);
        // Amounts come from the record, percentages, class, deductible flag and VAT accounts from
        // the matched type; INVERSIONSN_BIVA is 1 only for operation "I".
        InsertarFila("BASESLIBROIVA", "IDBASESLIBROIVA_BIVA", "GENIDBASESLIBROIVA",
                     {{"LINEA_BIVA", db::Value(k)},
                      {"ID_LIBROIVA_BIVA", entero(id)},
                      {"ID_TABLAIVA_BIVA", entero(tipo.id)},
                      {"BASEIMPONIBLE_BIVA", db::Value(base)},
                      {"IMPORTEIVA_BIVA", db::Value(Decimal(p + 6))},
                      {"IMPORTERECARGO_BIVA", db::Value(Decimal(p + 7))},
                      {"PORCENTAJEIVA_BIVA", db::Value(tipo.porcentajeIva)},
                      {"PORCENTAJERECARGO_BIVA", db::Value(tipo.porcentajeRecargo)},
                      {"CLASEIVA_BIVA", entero(tipo.clase)},
                      {"DEDUCIBLESN_BIVA", entero(tipo.deducible)},
                      {"CUENTAIVABASE_BIVA", tipo.cuentaIva},
                      {"CUENTARECARGO_BIVA", tipo.cuentaRecargo},
                      {"INVERSIONSN_BIVA", db::Value(tipo.operacion == "I" ? 1 : 0)},
                      {"RECARGOSN_BIVA", db::Value(cuenta.recargo)},
                      {"FECHAALTA_BIVA", db::Value(db::DateTime::now())},
                      {"BLOQUEADOSN_BIVA", db::Value(0)}});
    }
}

// Both texts list the values kept from the record in hand; those not reached before the failure
// stay empty.
TextosRechazo TImportadorLibroIva::Rechazo() const {
    const std::string valores = tipox_ + "/Soportado o Repercutido: " + soporReper_ +
                                "/Orden definitivo :" + definitivo_ + "/Serie :" + serie_ +
                                "/Numero :" + numero_ + "/Fecha :" + fecha_ +
                                "/Cuenta :" + nombreCuenta_ + "/Contrapartida :" + contrapartida_;
    TextosRechazo t;
    t.Corto = "Libro del Iva. TipoIva: " + valores;
    t.Largo = "Error en el traspaso del Libro del Iva. TipoIva: " + valores +
              " Probablemente sus bases tambien sean incorrectas";
    return t;
}

// Each counter becomes the highest CONTADOR_LIVA of its series and kind, NULL when there is none;
// rows with ID_USUARIOALTA_EMP = -100 are left alone.
void TImportadorLibroIva::Terminar() {
    Sentencia(
        "UPDATE EMPRESAS SET "
        "NUMHOJA0_S_EMP = (SELECT MAX(CONTADOR_LIVA) FROM LIBROIVA WHERE (TIPOX_LIVA = 0) AND "
        "(SOPOR_REPER_LIVA = 'S')), "
        "NUMHOJA1_S_EMP = (SELECT MAX(CONTADOR_LIVA) FROM LIBROIVA WHERE (TIPOX_LIVA = 1) AND "
        "(SOPOR_REPER_LIVA = 'S')), "
        "NUMHOJA0_R_EMP = (SELECT MAX(CONTADOR_LIVA) FROM LIBROIVA WHERE (TIPOX_LIVA = 0) AND "
        "(SOPOR_REPER_LIVA = 'R')), "
        "NUMHOJA1_R_EMP = (SELECT MAX(CONTADOR_LIVA) FROM LIBROIVA WHERE (TIPOX_LIVA = 1) AND "
        "(SOPOR_REPER_LIVA = 'R')) "
        "WHERE (ID_USUARIOALTA_EMP <> -100)")
        .execute();
}

}  // namespace ledra
