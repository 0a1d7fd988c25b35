/*
 * Imports the portfolio file, where each record is one maturity of a document. Consecutive records
 * with the same key number, issue date and account share one CARTERA row, and each adds a
 * VTOSCARTERA row. Iniciar loads the CONVERSIONL7 rows and the existing CARTERA rows into maps and
 * prepares the statements. ImportarRegistro decides whether a record opens a document, calls
 * AbrirDocumento to find or create it, makes sure its type and concept exist and inserts the
 * maturity. Each change to the in-memory caches pushes an undo closure onto deshacer_, and
 * RegistroDeshecho runs them newest first to restore them.
 */
#include "admin/imports/predecessor/importador_cartera.h"

#include "platform/system/redondear.h"

namespace ledra {

namespace {

// Widens to long long, the integer type handed to db::Value here.
db::Value entero(std::int64_t v) {
    return db::Value(static_cast<long long>(v));
}

// An absent value becomes a database null.
db::Value opcional(const std::optional<std::int64_t>& v) {
    return v ? entero(*v) : db::Value();
}

// A null column becomes an empty optional rather than a number.
std::optional<std::int64_t> opcional(const db::Value& v) {
    if (v.isNull())
        return std::nullopt;
    return v.asInt();
}

// Null reads as an empty string, so in the keys a null column and an empty one compare equal.
std::string texto(const db::Value& v) {
    return v.isNull() ? std::string() : v.asString();
}

// Two decimals, e.g. 1234.5 gives "1234.50"; used only for the rejection text.
std::string importe(double v) {
    char b[64];
    std::snprintf(b, sizeof b, "%.2f", v);
    return b;
}

// Name given to a portfolio type that is created because a record used a code not yet in
// TIPOCARTERA.
constexpr const char* kNombreTipoCreado = "Tipo de Cartera creado en el traspaso de Ledra7";

}  // namespace

// Declares the nineteen fields of a record in file order, all with true as the third argument.
TImportadorCartera::TImportadorCartera(ContextoImportacion& contexto) : TImportadorDatos(contexto) {
    for (auto [nombre, tipo] : {std::pair{"TIPOCARTERA", 1},
                                {"CARTERA", 3},
                                {"CLAVECARTERA", 1},
                                {"CODIGOTIPOCARTERA", 1},
                                {"NUMEROVENCIMIENTO", 1},
                                {"FECHAEMISION", 4},
                                {"IMPORTEFACTURA", 2},
                                {"CUENTACARTERA", 3},
                                {"FECHAVENCIMIENT0", 4},
                                {"IMPORTEVENCIMIENTO", 2},
                                {"ESTADOVENCIMIENTO", 3},
                                {"LISTADOSN", 1},
                                {"CODIGOCONCEPTO", 1},
                                {"AMPLIACIONCONCEPTO", 3},
                                {"PRIMERAPARTECONCEPTO", 3},
                                {"CUENTABANCO", 3},
                                {"ANOPAGARE", 1},
                                {"NUMEROPAGARE", 1},
                                {"DOCUMENTO", 1}})
        AgregarCampo(nombre, tipo, true);
}

void TImportadorCartera::Iniciar() {
    // Neither table has an index for these look-ups: both are read once.
    // Only the conversion rows of portfolio-linked lines are kept, the
    // first of each document.
    db::Statement& conv = Sentencia(
        "SELECT IDCONVERSIONL7_CON, IDDIARIO_CON, TIPODIA_CON, TIPOCARTERA_CON, "
        "CLAVECARTERA_CON, IDCARTERA_CON, FECHAEMISION, CUENTACARTERA FROM CONVERSIONL7 "
        "WHERE CLAVECARTERA_CON > 0 AND TIPODIA_CON IS NOT NULL AND FECHAEMISION IS NOT NULL "
        "ORDER BY IDCONVERSIONL7_CON");
    conv.openCursor();
    while (conv.fetch()) {
        Conversion c;
        c.id = conv.value(0u).asInt();
        c.diario = opcional(conv.value(1u));
        c.cartera = opcional(conv.value(5u));
        conversion_.emplace(
            ClaveDocumento{conv.value(2u).asInt(), texto(conv.value(3u)), conv.value(4u).asInt(),
                           conv.value(6u).asDateTime(), texto(conv.value(7u))},
            c);
    }
    conv.closeCursor();

    db::Statement& docs = Sentencia(
        "SELECT IDCARTERA_CAR, ID_DIARIO_CAR, TIPOX_CAR, CARTERA_CAR, NUMEROVTO_CAR, "
        "FECHAEMISION_CAR, CUENTA_CAR FROM CARTERA ORDER BY IDCARTERA_CAR");
    docs.openCursor();
    // emplace keeps the first row of a key, which is the lowest IDCARTERA given the ORDER BY. Rows
    // with a journal line are found by it. Those without one but with an issue date are found by
    // the document key. A row with neither is not loaded and is never matched.
    while (docs.fetch()) {
        const std::int64_t id = docs.value(0u).asInt();
        if (auto diario = opcional(docs.value(1u)))
            porDiario_.emplace(*diario, id);
        else if (!docs.value(5u).isNull())
            sinDiario_.emplace(
                ClaveDocumento{opcional(docs.value(2u)).value_or(0), texto(docs.value(3u)),
                               opcional(docs.value(4u)).value_or(0), docs.value(5u).asDateTime(),
                               texto(docs.value(6u))},
                id);
    }
    docs.closeCursor();

    // These statements are prepared once here and reused for every record through the stored
    // pointers.
    fijarCartera_ = &Sentencia(
        "UPDATE CONVERSIONL7 SET IDCARTERA_CON = :IDCARTERA WHERE IDCONVERSIONL7_CON = :ID");
    insertarConversion_ = &Sentencia(
        "INSERT INTO CONVERSIONL7 (IDCONVERSIONL7_CON, IDDIARIO_CON, TIPODIA_CON, TIPOIVA_CON, "
        "CLAVEIVA_CON, TIPOCARTERA_CON, CLAVECARTERA_CON, IDCARTERA_CON, FECHAEMISION, "
        "CUENTACARTERA) VALUES (GEN_ID(GENIDCONVERSIONL7, 1), NULL, :TIPODIA_CON, NULL, NULL, "
        ":TIPOCARTERA_CON, :CLAVECARTERA_CON, :IDCARTERA_CON, :FECHAEMISION, :CUENTACARTERA) "
        "RETURNING IDCONVERSIONL7_CON");
    borrarVtos_ = &Sentencia("DELETE FROM VTOSCARTERA WHERE (ID_CARTERA_VTO = :ParIdCartera)");
    existeCartera_ = &Sentencia("SELECT IDCARTERA_CAR FROM CARTERA WHERE IDCARTERA_CAR = :ID");
    buscarTipo_ = &Sentencia(
        "SELECT IDTIPOCARTERA_TCAR, CODIGO_TCAR, NOMBRE_TCAR\r\nFROM TIPOCARTERA\r\n"
        "WHERE (CODIGO_TCAR = :ParCodigo)");
    buscarConcepto_ = &Sentencia(
        "SELECT IDCONCEPTO_CON, CODIGO_CON, NOMBRE_CON\r\nFROM CONCEPTOS\r\n"
        "WHERE (CODIGO_CON = :ParCodigo)");
    insertarConcepto_ = &Sentencia(
        "INSERT INTO CONCEPTOS (IDCONCEPTO_CON, CODIGO_CON, NOMBRE_CON) VALUES "
        "(GEN_ID(GENIDCONCEPTOS, 1), :CODIGO_CON, :NOMBRE_CON)");
}

// Shows the raw key number field as the record's progress text.
std::string TImportadorCartera::TextoRegistro() const {
    return "Traspasando Apunte Cartera Nº.  " + Campo(3);
}

// Newest first, so when two closures touch the same cache entry the older value is the one that
// stays.
void TImportadorCartera::RegistroDeshecho() {
    for (auto it = deshacer_.rbegin(); it != deshacer_.rend(); ++it)
        (*it)();
    deshacer_.clear();
}

// An empty code gives 0, which is written as the maturity's type. Only a row whose code equals the
// given one exactly is taken. When a type is created, the undo forgets its cached id, so an undone
// record leaves no id for the next record to reuse. Types found in the database are cached without
// an undo.
std::int64_t TImportadorCartera::TipoCartera(const std::string& codigo) {
    if (codigo.empty())
        return 0;
    if (auto it = tipos_.find(codigo); it != tipos_.end())
        return it->second;
    std::optional<std::int64_t> id;
    buscarTipo_->setParam("ParCodigo", db::Value(codigo));
    buscarTipo_->openCursor();
    while (!id && buscarTipo_->fetch())
        if (texto(buscarTipo_->value(1u)) == codigo)
            id = buscarTipo_->value(0u).asInt();
    buscarTipo_->closeCursor();
    if (!id) {
        id = InsertarFila(
            "TIPOCARTERA", "IDTIPOCARTERA_TCAR", "GENIDTIPOCARTERA",
            {{"CODIGO_TCAR", db::Value(codigo)}, {"NOMBRE_TCAR", db::Value(kNombreTipoCreado)}});
        deshacer_.push_back([this, codigo] { tipos_.erase(codigo); });
    }
    tipos_[codigo] = *id;
    return *id;
}

// Only existence matters here, so conceptos_ records codes alone; a new concept is inserted under
// the record's description and its cache entry is undone like TipoCartera's.
void TImportadorCartera::Concepto(const std::string& codigo, const std::string& nombre) {
    if (codigo.empty() || conceptos_.count(codigo))
        return;
    bool existe = false;
    buscarConcepto_->setParam("ParCodigo", db::Value(codigo));
    buscarConcepto_->openCursor();
    while (!existe && buscarConcepto_->fetch())
        existe = texto(buscarConcepto_->value(1u)) == codigo;
    buscarConcepto_->closeCursor();
    if (!existe) {
        insertarConcepto_->setParam("CODIGO_CON", db::Value(codigo));
        insertarConcepto_->setParam("NOMBRE_CON", db::Value(nombre));
        insertarConcepto_->execute();
        deshacer_.push_back([this, codigo] { conceptos_.erase(codigo); });
    }
    conceptos_[codigo] = true;
}

// Looks for the document in this order: the conversion row's CARTERA id, if that row still exists;
// then the conversion's journal line in porDiario_; then the key in sinDiario_. Without a
// conversion row only sinDiario_ is tried. A found document is updated and its maturities deleted,
// so this record and the ones that continue it insert them again. A new one is inserted and
// remembered under its journal line or its key.
std::int64_t TImportadorCartera::AbrirDocumento(const ClaveDocumento& clave,
                                                const std::string& cartera, double importeFactura) {
    const auto& [tipox, tipoCartera, numero, emision, cuenta] = clave;
    Fila fila{{"TIPOX_CAR", entero(tipox)},
              {"CARTERA_CAR", db::Value(cartera)},
              {"FECHAEMISION_CAR", db::Value(emision)},
              {"IMPORTEFACTURA_CAR", db::Value(importeFactura)},
              {"NUMEROVTO_CAR", entero(numero)},
              {"CUENTA_CAR", db::Value(cuenta)}};

    std::optional<std::int64_t> existente;
    auto conv = conversion_.find(clave);
    if (conv != conversion_.end()) {
        actual_.diario = conv->second.diario;
        if (conv->second.cartera) {
            existeCartera_->setParam("ID", entero(*conv->second.cartera));
            existeCartera_->openCursor();
            if (existeCartera_->fetch())
                existente = conv->second.cartera;
            existeCartera_->closeCursor();
        }
        if (!existente && actual_.diario)
            if (auto it = porDiario_.find(*actual_.diario); it != porDiario_.end())
                existente = it->second;
        // Imported before its journal was: the same document, now tied to
        // its journal line.
        if (!existente)
            if (auto it = sinDiario_.find(clave); it != sinDiario_.end())
                existente = it->second;
    } else if (auto it = sinDiario_.find(clave); it != sinDiario_.end()) {
        existente = it->second;
    }
    // Written on update as well as insert, so a document found through sinDiario_ now gets its
    // journal line. It is null when no conversion row gave one.
    fila.emplace_back("ID_DIARIO_CAR", opcional(actual_.diario));

    std::int64_t id;
    if (existente) {
        id = *existente;
        fila.emplace_back("FECHAMODIFICACION_CAR", db::Value(db::DateTime::now()));
        fila.emplace_back("ID_USUARIOMODIFICACION_CAR", db::Value(Contexto().IDSYSDBA));
        ActualizarFila("CARTERA", "IDCARTERA_CAR", id, fila);
        borrarVtos_->setParam("ParIdCartera", entero(id));
        borrarVtos_->execute();
    } else {
        fila.emplace_back("ID_USUARIOALTA_CAR", db::Value(Contexto().IDSYSDBA));
        fila.emplace_back("FECHAALTA_CAR", db::Value(db::DateTime::now()));
        id = InsertarFila("CARTERA", "IDCARTERA_CAR", "GENIDCARTERA", fila);
        if (actual_.diario) {
            porDiario_[*actual_.diario] = id;
            deshacer_.push_back([this, d = *actual_.diario] { porDiario_.erase(d); });
        } else {
            sinDiario_[clave] = id;
            deshacer_.push_back([this, clave] { sinDiario_.erase(clave); });
        }
    }

    // The conversion row records the document's key.
    if (conv != conversion_.end()) {
        // Only written when the stored id differs; the undo restores the cached id.
        if (conv->second.cartera != id) {
            fijarCartera_->setParam("IDCARTERA", entero(id));
            fijarCartera_->setParam("ID", entero(conv->second.id));
            fijarCartera_->execute();
            deshacer_.push_back(
                [c = &conv->second, antes = conv->second.cartera] { c->cartera = antes; });
            conv->second.cartera = id;
        }
    } else {
        db::Statement& s = *insertarConversion_;
        s.setParam("TIPODIA_CON", entero(tipox));
        s.setParam("TIPOCARTERA_CON", db::Value(tipoCartera));
        s.setParam("CLAVECARTERA_CON", entero(numero));
        s.setParam("IDCARTERA_CON", entero(id));
        s.setParam("FECHAEMISION", db::Value(emision));
        s.setParam("CUENTACARTERA", db::Value(cuenta));
        s.execute();
        Conversion c;
        // The RETURNING clause gives the new conversion row's id.
        c.id = s.output(0u).asInt();
        c.cartera = id;
        conversion_.emplace(clave, c);
        deshacer_.push_back([this, clave] { conversion_.erase(clave); });
    }
    return id;
}

void TImportadorCartera::ImportarRegistro() {
    // The undo list and the rejection strings are cleared first, so a failure partway reports only
    // what this record had parsed.
    deshacer_.clear();
    tipox_ = cartera_ = emision_ = importeFactura_ = numeroVto_ = cuenta_ = pagare_ = fechaVto_ =
        importeVto_ = estado_ = std::string();
    // A record with fewer than 16 fields is rejected before any field is read.
    if (RegistroN7().size() < 16)
        throw std::runtime_error("La línea tiene " + std::to_string(RegistroN7().size()) +
                                 " campos y se esperaban 19");
    const std::int64_t tipox = Entero(1);
    tipox_ = std::to_string(tipox);
    cartera_ = Campo(2);
    const std::int64_t clave = Entero(3);
    numeroVto_ = std::to_string(clave);
    cuenta_ = Campo(8);
    const std::int64_t pagare = Entero(5);
    pagare_ = std::to_string(pagare);
    const std::int64_t listado = Entero(12);
    // A document is known by its issue date: a record without one cannot
    // be placed.
    const db::DateTime emision = Fecha(6);
    emision_ = emision.toString(false);
    const double importeFactura = Redondear(2, Decimal(7));
    importeFactura_ = importe(importeFactura);
    const double importeVto = Redondear(2, Decimal(10));
    importeVto_ = importe(importeVto);
    const std::string& fecha = Campo(9);
    // A blank date mask counts as no date and is stored as a null maturity date.
    const bool sinFecha = fecha.empty() || fecha == "  /  /";
    std::optional<db::DateTime> vencimiento;
    if (!sinFecha)
        vencimiento = Fecha(9);
    fechaVto_ = vencimiento ? vencimiento->toString(false) : std::string();
    // An empty status is stored as "I".
    estado_ = Campo(11).empty() ? "I" : Campo(11);

    // A record continues the current document when its key number, issue date and account equal
    // the previous record's; the type and class are not compared. For example, two records with
    // key 7, the same issue date and the same account give one CARTERA row with two maturities,
    // while a change of any of the three opens another document.
    const bool abre =
        !(clave == actual_.clave && actual_.emision == emision && Campo(8) == actual_.cuenta);
    if (abre) {
        // The whole previous state is saved, so after an undone record the next one compares
        // against the document before it.
        deshacer_.push_back([this, antes = actual_] { actual_ = antes; });
        actual_.clave = clave;
        actual_.emision = emision;
        actual_.cuenta = Campo(8);
        // Cleared before AbrirDocumento, so a throw there leaves no stale document id.
        // AbrirDocumento fills diario from the conversion row.
        actual_.id.reset();
        actual_.diario.reset();
        actual_.id =
            AbrirDocumento({tipox, Campo(2), clave, emision, Campo(8)}, Campo(2), importeFactura);
    }

    const std::int64_t tipo = TipoCartera(Campo(4));
    Concepto(Campo(13), Campo(15));
    // Only the maturity whose record opened the document carries its journal line; continuing
    // records store null. The concept description joins field 15 then field 14.
    InsertarFila("VTOSCARTERA", "IDVTOSCARTERA_VTO", "GENIDVTOSCARTERA",
                 {{"ID_CARTERA_VTO", entero(*actual_.id)},
                  {"ID_TIPOCARTERA_VTO", entero(tipo)},
                  {"FECHAALTA_VTO", db::Value(db::DateTime::now())},
                  {"FECHAVTO_VTO", vencimiento ? db::Value(*vencimiento) : db::Value()},
                  {"IMPORTEVTO_VTO", db::Value(importeVto)},
                  {"ESTADO_VTO", db::Value(estado_)},
                  {"LISTADOSN_VTO", entero(listado)},
                  {"PAGARENUMERO_VTO", entero(pagare)},
                  {"CONCEPTOCODIGO_VTO", db::Value(Campo(13))},
                  {"CONCEPTODESCRIPCION_VTO", db::Value(Campo(15) + Campo(14))},
                  {"CUENTABANCO_VTO", db::Value(Campo(16))},
                  {"ID_DIARIO_VTO", abre ? opcional(actual_.diario) : db::Value()}});
}

// Built from the strings ImportarRegistro set as each field was parsed, so fields after the one
// that failed show empty.
TextosRechazo TImportadorCartera::Rechazo() const {
    const std::string valores =
        tipox_ + "/Clase Cartera : " + cartera_ + "/Fecha Emision :" + emision_ +
        "/Importe Factura :" + importeFactura_ + "/Numero de Vtos :" + numeroVto_ +
        "/Cuenta :" + cuenta_ + "/Numero Vtos :" + pagare_ + "/Fecha Vto :" + fechaVto_ +
        "/Importe Vto :" + importeVto_ + "/Estado Vto :" + estado_;
    TextosRechazo t;
    t.Corto = "Cartera. Tipo Cartera: " + valores;
    t.Largo = "Error en el traspaso de la Cartera. Tipo Cartera: " + valores;
    return t;
}

}  // namespace ledra
