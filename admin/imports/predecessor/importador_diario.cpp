/*
 * Imports the journal text file line by line into DIARIO and writes, for every line, a
 * CONVERSIONL7 row that ties the series, VAT key and portfolio key to the new journal id. Iniciar
 * empties the conversion table, seeds the per-series counters from the highest numbers already in
 * DIARIO, asks before renumbering when entries from elsewhere exist, and prepares the statements
 * the later calls reuse. ImportarRegistro then numbers the entry, creates missing journal types
 * and concepts through cached lookups, inserts or reuses the line and records its conversion row.
 * RegistroDeshecho drops those caches after a rollback, and Terminar stores the highest numbers in
 * EMPRESAS.
 */
#include "admin/imports/predecessor/importador_diario.h"

#include "components/interaccion.h"
#include "platform/system/redondear.h"

namespace ledra {

namespace {

// Wraps a 64-bit value as the long long the database value type takes.
db::Value entero(std::int64_t v) {
    return db::Value(static_cast<long long>(v));
}

// Empty text is bound as SQL NULL rather than as an empty string.
db::Value textoONulo(const std::string& t) {
    return t.empty() ? db::Value() : db::Value(t);
}

// Returns the first column of the first row, or 0 when there is no row; the cursor is closed so
// the same statement can be opened again.
std::int64_t leerEntero(db::Statement& q) {
    q.openCursor();
    std::int64_t v = 0;
    if (q.fetch())
        v = q.value(0u).asInt();
    q.closeCursor();
    return v;
}

// Only keys from 1 to 999998 name a linked VAT or portfolio record; 0, negatives and 999999 do
// not, and 999999 as a portfolio key is handled apart in ImportarRegistro.
bool claveValida(std::int64_t k) {
    return k >= 1 && k <= 999998;
}

// The new id comes from generator GENIDDIARIO and is read back through RETURNING, so the
// conversion row can point at it.
const char* kInsertarDiario =
    "INSERT INTO DIARIO (IDDIARIO_DIA, TIPOX_DIA, NUMASIENTOORIGINAL_DIA, "
    "NUMASIENTOREORDENADO_DIA, LINEA_DIA, LINEAORIGINAL_DIA, FECHAALTA_DIA, ID_USUARIOALTA_DIA, "
    "CUENTA_DIA, DEBEHABER_DIA, CUENTACONTRAPARTIDA_DIA, CONCEPTOCODIGO_DIA, "
    "CONCEPTONOMBRE_DIA, DOCUMENTO_DIA, SOPOR_REPER_DIA, PUNTEO_DIA, ID_TIPODIARIO_DIA, "
    "FECHAASIENTO_DIA, IMPORTEDEBE_DIA, IMPORTEHABER_DIA, DOCUMENTOENLAZADO_DIA, LINEAIVA_DIA, "
    "LINEAIVAORIGINAL_DIA, TIPOASIENTO_DIA, FICHEROTRASPASO_DIA, BLOQUEADOSN_DIA) VALUES "
    "(GEN_ID(GENIDDIARIO, 1), :TIPOX_DIA, :NUMASIENTOORIGINAL_DIA, :NUMASIENTOREORDENADO_DIA, "
    ":LINEA_DIA, :LINEAORIGINAL_DIA, :FECHAALTA_DIA, :ID_USUARIOALTA_DIA, :CUENTA_DIA, "
    ":DEBEHABER_DIA, :CUENTACONTRAPARTIDA_DIA, :CONCEPTOCODIGO_DIA, :CONCEPTONOMBRE_DIA, "
    ":DOCUMENTO_DIA, :SOPOR_REPER_DIA, :PUNTEO_DIA, :ID_TIPODIARIO_DIA, :FECHAASIENTO_DIA, "
    ":IMPORTEDEBE_DIA, :IMPORTEHABER_DIA, :DOCUMENTOENLAZADO_DIA, :LINEAIVA_DIA, "
    ":LINEAIVAORIGINAL_DIA, :TIPOASIENTO_DIA, :FICHEROTRASPASO_DIA, :BLOQUEADOSN_DIA) "
    "RETURNING IDDIARIO_DIA";

// IDCARTERA_CON is left NULL here; the issue date and account are stored so the portfolio import
// can match its documents by them.
const char* kInsertarConversion =
    "INSERT INTO CONVERSIONL7 (IDCONVERSIONL7_CON, IDDIARIO_CON, TIPODIA_CON, TIPOIVA_CON, "
    "CLAVEIVA_CON, TIPOCARTERA_CON, CLAVECARTERA_CON, IDCARTERA_CON, FECHAEMISION, "
    "CUENTACARTERA) VALUES (GEN_ID(GENIDCONVERSIONL7, 1), :IDDIARIO_CON, :TIPODIA_CON, "
    ":TIPOIVA_CON, :CLAVEIVA_CON, :TIPOCARTERA_CON, :CLAVECARTERA_CON, NULL, :FECHAEMISION, "
    ":CUENTACARTERA)";

}  // namespace

// Fields are numbered from 1 in the order added, so Campo(n) and Entero(n) below mean: 1 series, 2
// entry number, 3 line, 4 date, 5 account, 6 journal code, 12 debit or credit, 13 amount, 16 VAT
// key, 17 portfolio kind, 18 portfolio key.
TImportadorDiario::TImportadorDiario(ContextoImportacion& contexto) : TImportadorDatos(contexto) {
    AgregarCampo("TIPOX_DIA", 1);
    AgregarCampo("NUMASIENTOORIGINAL_DIA", 1, true);
    AgregarCampo("LINEA_DIA", 1);
    AgregarCampo("FECHAASIENTO_DIA", 4);
    AgregarCampo("CUENTA_DIA", 3);
    AgregarCampo("DIARIOCODIGO", 3, true);
    AgregarCampo("CUENTACONTRAPARTIDA_DIA", 3);
    AgregarCampo("CONCEPTOCODIGO_DIA", 3);
    AgregarCampo("CONCEPTONOMBRE1_DIA", 3, true);
    AgregarCampo("CONCEPTONOMBRE2_DIA", 3, true);
    AgregarCampo("DOCUMENTO_DIA", 3);
    AgregarCampo("DEBEHABER_DIA", 3);
    AgregarCampo("IMPORTE_DIA", 2, true);
    AgregarCampo("PUNTEO_DIA", 1);
    AgregarCampo("SOPOR_REPER_DIA", 3);
    AgregarCampo("CLAVEIVA", 3, true);
    AgregarCampo("TIPOCARTERA", 3, true);
    AgregarCampo("CLAVECARTERA", 3, true);
}

void TImportadorDiario::Iniciar() {
    // The conversion table describes the journal of the last journal
    // import only.
    Sentencia("DELETE FROM CONVERSIONL7").execute();
    // The deletion is committed at once, so it stands even when the question below aborts the
    // import.
    TR().commit();

    // The mark is quoted as an SQL literal because it is pasted into the query texts below rather
    // than bound as a parameter.
    const std::string marca = std::string("'") + kMarcaTraspaso + "'";
    // The next numbers follow every number in use, the ones earlier
    // imports gave included.
    for (int serie = 0; serie <= 1; ++serie) {
        // Each series takes the larger of its two number columns: with reordered numbers up to 40
        // and original numbers up to 55 the counter starts at 55, so the first renumbered entry of
        // that series gets 56.
        db::Statement& q = Sentencia(
            "SELECT MAXVALUE(COALESCE(MAX(NUMASIENTOREORDENADO_DIA), 0), "
            "COALESCE(MAX(NUMASIENTOORIGINAL_DIA), 0)) FROM DIARIO WHERE TIPOX_DIA = " +
            std::to_string(serie));
        (serie == 0 ? ContadorApunte0 : ContadorApunte1) = leerEntero(q);
    }
    // RDB$DATABASE has exactly one row in Firebird, so each count is 1 or 0; this one detects
    // entries with a positive number that do not carry this file's mark.
    db::Statement& ajenos = Sentencia(
        "SELECT COUNT(*) FROM RDB$DATABASE WHERE EXISTS (SELECT 1 FROM DIARIO WHERE "
        "FICHEROTRASPASO_DIA IS DISTINCT FROM " +
        marca + " AND NUMASIENTOREORDENADO_DIA > 0)");
    // This one detects lines left by an earlier import of this file; only then is each record
    // looked up through buscarLinea_.
    db::Statement& propios = Sentencia(
        "SELECT COUNT(*) FROM RDB$DATABASE WHERE EXISTS (SELECT 1 FROM DIARIO WHERE "
        "FICHEROTRASPASO_DIA = " +
        marca + ")");
    const bool hayAjenos = leerEntero(ajenos) > 0;
    hayImportados_ = leerEntero(propios) > 0;
    // Per-run state: no entry seen yet, no VAT line remembered, and entries keep their own numbers
    // unless the check below finds others.
    linea = -1;
    Actual = -1;
    ExistenApuntes = false;
    if (hayAjenos) {
        ExistenApuntes = true;
        const std::string pregunta =
            "Existen asientos en el Diario de la Base de Datos de destino.Se generarán nuevos "
            "numeros de asientos para los asientos traspasados¿Desea continuar?";
        // Unattended, the question is a plain yes or no (no notice that
        // answers by itself).
        const bool seguir = Contexto().PreguntarRechazos
                                ? Contexto().Ui.AvisoError("Atención", pregunta)
                                : Contexto().Ui.preguntarSiNo(pregunta);
        // Declining stops the whole import through ProcesoAbortado, with the conversion table
        // already emptied.
        if (!seguir)
            throw ProcesoAbortado();
    }

    // Imported lines keep the file's entry number in NUMASIENTOREORDENADO_DIA, so a line is found
    // again by series, that number and its line, whatever number its entry was given.
    buscarLinea_ = &Sentencia(
        "SELECT IDDIARIO_DIA, NUMASIENTOORIGINAL_DIA FROM DIARIO WHERE TIPOX_DIA = :TIPOX AND "
        "NUMASIENTOREORDENADO_DIA = :NUMERO AND LINEA_DIA = :LINEA AND FICHEROTRASPASO_DIA = " +
        marca);
    buscarTipo_ = &Sentencia(
        "SELECT IDTIPODIARIO_TDIA, CODIGO_TDIA FROM TIPODIARIO WHERE CODIGO_TDIA = :ParCodigo");
    // Journal types created here have zero totals and a fixed name; the new id comes back through
    // RETURNING.
    insertarTipo_ = &Sentencia(
        "INSERT INTO TIPODIARIO\r\n  (CODIGO_TDIA, IDTIPODIARIO_TDIA, IMPORTEDEBE_TDIA, \r\n"
        "   IMPORTEHABER_TDIA, NOMBRE_TDIA, TIPODIARIO_TDIA)\r\nVALUES\r\n"
        "  (:CODIGO_TDIA, GEN_ID(GENIDTIPODIARIO, 1), :IMPORTEDEBE_TDIA, \r\n"
        "   :IMPORTEHABER_TDIA, :NOMBRE_TDIA, :TIPODIARIO_TDIA) RETURNING IDTIPODIARIO_TDIA");
    buscarConcepto_ = &Sentencia(
        "SELECT IDCONCEPTO_CON, CODIGO_CON FROM CONCEPTOS WHERE CODIGO_CON = :ParCodigo");
    // Concepts created here get their id from GENIDCONCEPTOS and APLICARNOMBRECUENTASN_CON = 0.
    insertarConcepto_ = &Sentencia(
        "INSERT INTO CONCEPTOS\r\n  (CODIGO_CON, IDCONCEPTO_CON, NOMBRE_CON, "
        "APLICARNOMBRECUENTASN_CON)\r\nVALUES\r\n"
        "  (:CODIGO_CON, GEN_ID(GENIDCONCEPTOS, 1), :NOMBRE_CON, 0)");
    insertarDiario_ = &Sentencia(kInsertarDiario);
    insertarConversion_ = &Sentencia(kInsertarConversion);
}

std::string TImportadorDiario::TextoRegistro() const {
    return "Traspasando Asiento de Diario Nº.  " + Campo(2);
}

// Series "1" with entry "57" gives "57 (serie 1)"; series empty or "0" gives plain "57".
std::optional<std::string> TImportadorDiario::ClaveAsiento() const {
    // The predecessor's entry number and, when it is not 0, the series.
    return Campo(1).empty() || Campo(1) == "0" ? Campo(2) : Campo(2) + " (serie " + Campo(1) + ")";
}

// Each code is looked up or created once and then served from tipos_ until RegistroDeshecho clears
// it.
std::int64_t TImportadorDiario::TipoDiario(const std::string& codigo) {
    if (auto it = tipos_.find(codigo); it != tipos_.end())
        return it->second;
    buscarTipo_->setParam("ParCodigo", db::Value(codigo));
    buscarTipo_->openCursor();
    std::optional<std::int64_t> id;
    // Only a row whose code equals the given one exactly is taken, and the first such row wins.
    while (buscarTipo_->fetch())
        if (!id && buscarTipo_->value(1u).asString() == codigo)
            id = buscarTipo_->value(0u).asInt();
    if (!id) {
        // An empty code is cached as id 0 instead of creating a type without code.
        if (codigo.empty()) {
            id = 0;  // no journal type given
        } else {
            insertarTipo_->setParam("CODIGO_TDIA", db::Value(codigo));
            insertarTipo_->setParam("IMPORTEDEBE_TDIA", db::Value(0));
            insertarTipo_->setParam("IMPORTEHABER_TDIA", db::Value(0));
            insertarTipo_->setParam("NOMBRE_TDIA", db::Value("TIPO DIARIO TRASPASO LEDRA7"));
            // Code "99" creates a type with TIPODIARIO_TDIA 9; any other code gets 0.
            insertarTipo_->setParam("TIPODIARIO_TDIA", db::Value(codigo == "99" ? 9 : 0));
            insertarTipo_->execute();
            id = insertarTipo_->output(0u).asInt();
        }
    }
    tipos_[codigo] = *id;
    return *id;
}

// Empty codes are skipped, and each code reaches the database once per run unless a rollback
// clears the cache.
void TImportadorDiario::Concepto(const std::string& codigo, const std::string& nombre) {
    if (codigo.empty() || conceptos_.count(codigo))
        return;
    buscarConcepto_->setParam("ParCodigo", db::Value(codigo));
    buscarConcepto_->openCursor();
    bool existe = false;
    while (buscarConcepto_->fetch())
        existe = existe || buscarConcepto_->value(1u).asString() == codigo;
    if (!existe) {
        insertarConcepto_->setParam("CODIGO_CON", db::Value(codigo));
        insertarConcepto_->setParam("NOMBRE_CON", db::Value(nombre));
        insertarConcepto_->execute();
    }
    conceptos_.insert(codigo);
}

// Runs when the record in hand is rolled back; clearing both caches sends the next lookups to the
// database, so no cached id points at a row the rollback removed.
void TImportadorDiario::RegistroDeshecho() {
    // The journal types and concepts the record created went with it.
    tipos_.clear();
    conceptos_.clear();
}

void TImportadorDiario::ImportarRegistro() {
    // These texts feed the short rejection text, so a record that fails before numbering reports
    // them empty.
    numeroDado_.clear();
    fechaDada_.clear();
    cuentaDada_.clear();
    // A line with fewer than 18 fields is rejected before anything is written; only the first 18
    // are read.
    if (RegistroN7().size() < 18)
        throw std::runtime_error("La línea tiene " + std::to_string(RegistroN7().size()) +
                                 " campos y se esperaban 18");
    const std::int64_t tipox = Entero(1);
    // Only "1" selects the second counter; any other series text numbers in series 0.
    const int serie = Campo(1) == "1" ? 1 : 0;
    const std::int64_t numero = Entero(2);
    const std::int64_t lineaApunte = Entero(3);
    const db::DateTime fecha = Fecha(4);
    const std::int64_t punteo = Entero(14);
    const std::int64_t V = Entero(16);
    const std::int64_t C = Entero(18);
    // An amount that cannot be read rejects the line: written as 0 it
    // would leave its entry unbalanced without a word.
    const double importe = Campo(13).empty() ? 0.0 : Redondear(3, Decimal(13));

    std::optional<std::pair<std::int64_t, std::int64_t>> existente;
    // On a first import nothing can be found, so the lookup query is spared for every line.
    if (hayImportados_) {
        buscarLinea_->setParam("TIPOX", entero(tipox));
        buscarLinea_->setParam("NUMERO", entero(numero));
        buscarLinea_->setParam("LINEA", entero(lineaApunte));
        buscarLinea_->openCursor();
        if (buscarLinea_->fetch())
            existente.emplace(buscarLinea_->value(0u).asInt(), buscarLinea_->value(1u).asInt());
        buscarLinea_->closeCursor();
    }

    // The first line of each entry fixes its number: an existing line keeps its stored number,
    // otherwise with foreign entries the series counter advances, otherwise the file's number
    // stays. Later lines reuse it; with counter 0 at 120, entry 5's three lines all get 121 and
    // entry 6 gets 122.
    if (numero != Actual) {
        Actual = numero;
        if (existente)
            numeroAsiento_ = existente->second;
        else if (ExistenApuntes)
            numeroAsiento_ = serie == 1 ? ++ContadorApunte1 : ++ContadorApunte0;
        else
            numeroAsiento_ = numero;
    } else if (!ExistenApuntes && !existente) {
        numeroAsiento_ = numero;
    }
    numeroDado_ = std::to_string(numeroAsiento_);
    fechaDada_ = fecha.toString(false);
    cuentaDada_ = Campo(5);

    const std::string& codigoDiario = Campo(6);
    const std::int64_t idTipo = TipoDiario(codigoDiario);
    // Type 9 goes to journal code "99" except on accounts beginning "129"; every other line gets
    // 0.
    const int tipoAsiento = codigoDiario == "99" && Campo(5).substr(0, 3) != "129" ? 9 : 0;
    // A created concept is named with Campo(9) only, while the journal line below stores both
    // halves of the name joined.
    Concepto(Campo(8), Campo(9));

    std::string enlazado;
    std::optional<std::int64_t> lineaIva;
    // Linking: real VAT and portfolio keys give "X", a real VAT key with portfolio key 999999
    // gives "I", a real portfolio key alone gives "C". With a real VAT key the VAT line is the one
    // held in linea: this line for "X" and "I", otherwise the line an earlier record stored, or -1
    // if none since Iniciar.
    if (claveValida(V)) {
        if (claveValida(C)) {
            enlazado = "X";
            linea = lineaApunte;
        } else if (Campo(18) == "999999") {
            enlazado = "I";
            linea = lineaApunte;
        }
        lineaIva = linea;
    } else if (claveValida(C)) {
        enlazado = "C";
    }

    std::int64_t idDiario;
    // An existing line is reused as it stands; none of its columns are rewritten.
    if (existente) {
        idDiario = existente->first;
    } else {
        db::Statement& s = *insertarDiario_;
        // Only "H" puts the amount on the credit side; any other value, empty included, puts it on
        // the debit side.
        const bool haber = Campo(12) == "H";
        s.setParam("TIPOX_DIA", entero(tipox));
        // The given number goes to NUMASIENTOORIGINAL_DIA and the file's number to
        // NUMASIENTOREORDENADO_DIA, the column buscarLinea_ searches.
        s.setParam("NUMASIENTOORIGINAL_DIA", entero(numeroAsiento_));
        s.setParam("NUMASIENTOREORDENADO_DIA", entero(numero));
        s.setParam("LINEA_DIA", entero(lineaApunte));
        s.setParam("LINEAORIGINAL_DIA", entero(lineaApunte));
        s.setParam("FECHAALTA_DIA", db::Value(db::DateTime::now()));
        s.setParam("ID_USUARIOALTA_DIA", db::Value(Contexto().IDSYSDBA));
        s.setParam("CUENTA_DIA", db::Value(Campo(5)));
        s.setParam("DEBEHABER_DIA", db::Value(Campo(12)));
        s.setParam("CUENTACONTRAPARTIDA_DIA", db::Value(Campo(7)));
        s.setParam("CONCEPTOCODIGO_DIA", db::Value(Campo(8)));
        s.setParam("CONCEPTONOMBRE_DIA", db::Value(Campo(9) + Campo(10)));
        s.setParam("DOCUMENTO_DIA", db::Value(Campo(11)));
        s.setParam("SOPOR_REPER_DIA", db::Value(Campo(15)));
        s.setParam("PUNTEO_DIA", entero(punteo));
        s.setParam("ID_TIPODIARIO_DIA", entero(idTipo));
        s.setParam("FECHAASIENTO_DIA", db::Value(fecha));
        s.setParam("IMPORTEDEBE_DIA", db::Value(haber ? 0.0 : importe));
        s.setParam("IMPORTEHABER_DIA", db::Value(haber ? importe : 0.0));
        s.setParam("DOCUMENTOENLAZADO_DIA", textoONulo(enlazado));
        s.setParam("LINEAIVA_DIA", lineaIva ? entero(*lineaIva) : db::Value());
        s.setParam("LINEAIVAORIGINAL_DIA", lineaIva ? entero(*lineaIva) : db::Value());
        s.setParam("TIPOASIENTO_DIA", db::Value(tipoAsiento));
        s.setParam("FICHEROTRASPASO_DIA", db::Value(kMarcaTraspaso));
        s.setParam("BLOQUEADOSN_DIA", db::Value(0));
        s.execute();
        idDiario = s.output(0u).asInt();
    }

    // A conversion row is written for every line, reused ones included, because Iniciar emptied
    // the table.
    db::Statement& c = *insertarConversion_;
    db::DateTime dia = fecha;
    // Dropping the time leaves a plain date for the portfolio import to compare with its issue
    // dates.
    dia.hour = dia.minute = dia.second = dia.fraction = 0;
    // An id of 0 or below is stored as NULL, which the VAT-book import's query leaves out.
    c.setParam("IDDIARIO_CON", idDiario > 0 ? entero(idDiario) : db::Value());
    c.setParam("TIPODIA_CON", textoONulo(Campo(1)));
    c.setParam("TIPOIVA_CON", textoONulo(Campo(15)));
    c.setParam("CLAVEIVA_CON", entero(V));
    c.setParam("TIPOCARTERA_CON", textoONulo(Campo(17)));
    c.setParam("CLAVECARTERA_CON", entero(C));
    c.setParam("FECHAEMISION", db::Value(dia));
    c.setParam("CUENTACARTERA", db::Value(Campo(5)));
    c.execute();
}

// Largo quotes the raw fields of the record; Corto quotes the number, date and account this import
// gave the line.
TextosRechazo TImportadorDiario::Rechazo() const {
    TextosRechazo t;
    t.Largo = "Error en el traspaso de Apuntes de Diario. Nº Asiento Original: " + Campo(2) +
              " / " + "Fecha Asiento: " + Campo(4) + " / " + "Linea Apunte: " + Campo(3) + " / " +
              "Cuenta: " + Campo(5) + " / " + "Concepto: " + Campo(9) + Campo(10) + " / " +
              "Importe: " + Campo(13);
    t.Corto = "Apunte de Diario: " + numeroDado_ + " - " + fechaDada_ + " - " + cuentaDada_;
    return t;
}

void TImportadorDiario::Terminar() {
    // The highest number of each series, whichever column holds it: the
    // entries renumbered after the year's own carry their new number in
    // NUMASIENTOORIGINAL_DIA.
    auto maximo = [](int serie) {
        const std::string donde = " FROM DIARIO WHERE TIPOX_DIA = " + std::to_string(serie);
        return "(SELECT MAXVALUE(COALESCE(MAX(NUMASIENTOREORDENADO_DIA), 0), "
               "COALESCE(MAX(NUMASIENTOORIGINAL_DIA), 0))" +
               donde + ")";
    };
    // Both counters are set on every company row except those with ID_USUARIOALTA_EMP = -100.
    Sentencia("UPDATE EMPRESAS SET NUMAPUNTE0_EMP = " + maximo(0) +
              ", NUMAPUNTE1_EMP = " + maximo(1) + " WHERE (ID_USUARIOALTA_EMP <> -100)")
        .execute();
}

}  // namespace ledra
