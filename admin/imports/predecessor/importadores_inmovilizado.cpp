/*
 * Reads four fixed-asset exports into the database: operating accounts with their debit and credit
 * prefixes, depreciation tables, fixed-asset cards and the depreciation lines of each card. Each
 * importer's constructor lists the record's fields in file order, so Campo(n) is the n-th field
 * counted from 1. Iniciar prepares the statements once, and ImportarRegistro then runs per record:
 * it finds the row by its code through BuscarCodigo or a similar loop, updates it or inserts it,
 * and creates any referenced activity, premises, department or table that is missing. A line whose
 * card is absent is rejected, so cards must be imported before their depreciation lines. The
 * shared reading helpers in TImportadorInmovilizadoBase turn raw fields into dates, amounts,
 * integers and flags.
 */
#include "admin/imports/predecessor/importadores_inmovilizado.h"

#include <QString>
#include <cctype>
#include <chrono>

#include "components/avance_proceso.h"
#include "platform/system/redondear.h"

namespace ledra {

namespace {

// Widens to long long for db::Value; every id and integer column below goes through here.
db::Value entero(std::int64_t v) {
    return db::Value(static_cast<long long>(v));
}

// An absent id becomes a null column rather than 0.
db::Value opcional(const std::optional<std::int64_t>& v) {
    return v ? entero(*v) : db::Value();
}

db::Value fecha(const std::optional<db::DateTime>& f) {
    return f ? db::Value(*f) : db::Value();
}

// A null column reads as an empty string, so code comparisons never have to test for null.
std::string texto(const db::Value& v) {
    return v.isNull() ? std::string() : v.asString();
}

// Stores an empty text as null rather than "", as the depreciation kind does when the method is
// unknown.
db::Value textoONulo(const std::string& t) {
    return t.empty() ? db::Value() : db::Value(t);
}

// Accepts only ASCII '0' to '9', whatever the locale.
bool digito(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

// --- Shared reading rules ---------------------------------------------

std::string TImportadorInmovilizadoBase::CodigoLimpio(int n) const {
    // Removes every space, not only the outer ones, and uppercases through QString so that
    // accented letters change too: " ab 1 " gives "AB1".
    QString c = QString::fromStdString(Campo(n)).toUpper();
    c.remove(QLatin1Char(' '));
    return c.toStdString();
}

// Tells three cases apart. A non-digit other than a blank in a digit position throws, and that
// check reaches only positions present in a short string, so "ab/01/2020" is an error. Blanks, a
// wrong length or missing slashes give no date: "  /  /    " or "1/1/2020" yield nullopt. A
// well-formed but impossible date also gives nullopt.
std::optional<db::DateTime> TImportadorInmovilizadoBase::FechaValida(int n) const {
    const std::string& s = Campo(n);
    for (std::size_t i : {0u, 1u, 3u, 4u, 6u, 7u, 8u, 9u})
        if (i < s.size() && !digito(s[i]) && s[i] != ' ')
            throw std::runtime_error("El campo " + std::to_string(n) + " (\"" + s +
                                     "\") no es una fecha");
    if (s.size() != 10 || s[2] != '/' || s[5] != '/')
        return std::nullopt;
    for (std::size_t i : {0u, 1u, 3u, 4u, 6u, 7u, 8u, 9u})
        if (!digito(s[i]))
            return std::nullopt;
    const int d = std::stoi(s.substr(0, 2));
    const int m = std::stoi(s.substr(3, 2));
    const int a = std::stoi(s.substr(6, 4));
    // year_month_day::ok() checks the day against the month's real length, leap years included:
    // "29/02/2023" fails and "29/02/2024" passes.
    const std::chrono::year_month_day ymd{std::chrono::year(a), std::chrono::month(m),
                                          std::chrono::day(d)};
    // Year 1900 and earlier counts as empty, so "01/01/1900" yields nullopt.
    if (a <= 1900 || !ymd.ok())
        return std::nullopt;
    // Only the date parts are set; the time parts keep their defaults.
    db::DateTime f;
    f.year = a;
    f.month = m;
    f.day = d;
    return f;
}

// A field that is not a number, or is empty, becomes 0 before Redondear(3, …), so it never throws.
double TImportadorInmovilizadoBase::Importe(int n) const {
    return Redondear(3, DecimalSiEs(n).value_or(0.0));
}

// Used for years as well as accounts; a field that is not an integer gives 0.
std::int64_t TImportadorInmovilizadoBase::Cuenta(int n) const {
    return EnteroSiEs(n).value_or(0);
}

// Only an exact "S" counts: "s" or " S" give 0.
int TImportadorInmovilizadoBase::Marca(int n) const {
    return Campo(n) == "S" ? 1 : 0;
}

// The query filters by code, and the loop compares again in C++ because only an exact match is
// accepted. A row whose id is 0 is skipped, and the first matching row wins.
std::optional<std::int64_t> TImportadorInmovilizadoBase::BuscarCodigo(
    db::Statement& q, const std::string& codigo) const {
    q.setParam("ParCodigo", db::Value(codigo));
    q.openCursor();
    std::optional<std::int64_t> id;
    while (!id && q.fetch())
        if (texto(q.value(1u)) == codigo && q.value(0u).asInt() != 0)
            id = q.value(0u).asInt();
    q.closeCursor();
    return id;
}

// --- Operating accounts -----------------------------------------------

TImportadorCuentasExplotacion::TImportadorCuentasExplotacion(ContextoImportacion& contexto)
    : TImportadorInmovilizadoBase(contexto) {
    // The second argument of each field is passed through as written. The prefix fields come in
    // two blocks, debit first and then credit, and ImportarRegistro relies on that order.
    AgregarCampo("CODIGO_EXP", 3, true);
    AgregarCampo("NOMBRE_EXP", 3, true);
    for (int i = 1; i <= kPrefijosDebe + kPrefijosHaber; ++i)
        AgregarCampo("PREFIJO" + std::to_string(i), 3, true);
    // Exporters write one more field after the 82 of the layout; it is not
    // read.
    AgregarCampo("FILLER", 3);
}

// The progress text is set here only when this import runs on its own.
void TImportadorCuentasExplotacion::Iniciar() {
    if (!Contexto().ImportacionTotal)
        Contexto().Avance.texto("Traspasando Cuentas de Explotación.");
    buscar_ = &Sentencia(
        "SELECT IDCUENTASEXPLOTACION_EXP, CODIGO_EXP FROM CUENTASEXPLOTACION "
        "WHERE CODIGO_EXP = :ParCodigo");
    borrarPrefijos_ =
        &Sentencia("DELETE FROM PREFIJOSEXPLOTACION WHERE (ID_CUENTASEXPLOTACION_PEXP = :ParId)");
    nombreMayor_ = &Sentencia(
        "SELECT NOMBRE_MAY, CODIGO_MAY FROM CUENTASMAYOR WHERE (CODIGO_MAY = :ParCodigo)");
    nombreAuxiliar_ = &Sentencia(
        "SELECT NOMBRE_CTA, CODIGO_CTA FROM CUENTASAUXILIARES WHERE CODIGO_CTA = :ParCodigo");
}

// A code shorter than 7 characters, counted in QString units rather than bytes, is looked up among
// the ledger accounts first. If none is found or its name is empty, the auxiliary accounts are
// tried. For example, "430" can take a ledger name, while "4300001" is looked up only as an
// auxiliary account. When neither table has the code, the result is an empty name.
std::string TImportadorCuentasExplotacion::NombrePrefijo(const std::string& codigo) {
    auto nombreDe = [&codigo](db::Statement& q) {
        q.setParam("ParCodigo", db::Value(codigo));
        q.openCursor();
        std::string nombre;
        while (nombre.empty() && q.fetch())
            if (texto(q.value(1u)) == codigo)
                nombre = texto(q.value(0u));
        q.closeCursor();
        return nombre;
    };
    if (QString::fromStdString(codigo).size() < 7)
        if (std::string n = nombreDe(*nombreMayor_); !n.empty())
            return n;
    return nombreDe(*nombreAuxiliar_);
}

// The account is matched on its raw code. An existing account keeps its name, and only its
// prefixes are replaced.
void TImportadorCuentasExplotacion::ImportarRegistro() {
    std::optional<std::int64_t> id = BuscarCodigo(*buscar_, Campo(1));
    if (!id)
        id = InsertarFila(
            "CUENTASEXPLOTACION", "IDCUENTASEXPLOTACION_EXP", "GENIDCUENTASEXPLOTACION",
            {{"CODIGO_EXP", db::Value(Campo(1))}, {"NOMBRE_EXP", db::Value(Campo(2))}});
    // Every prefix of the account is deleted before the record's prefixes are inserted, so a
    // second import replaces them instead of adding duplicates.
    borrarPrefijos_->setParam("ParId", entero(*id));
    borrarPrefijos_->execute();
    const int ultimo = 2 + kPrefijosDebe + kPrefijosHaber;
    // Bounded by the record's field count as well, so a short record inserts only the prefixes it
    // has.
    for (int n = 3; n <= ultimo && n <= static_cast<int>(RegistroN7().size()); ++n) {
        const std::string& prefijo = Campo(n);
        // The leading "-" is dropped only for the name lookup and the empty test; PREFIJO_PEXP
        // stores the field as written. A lone "-" leaves an empty code and is skipped.
        const std::string codigo = prefijo.starts_with("-") ? prefijo.substr(1) : prefijo;
        if (codigo.empty())
            continue;
        InsertarFila("PREFIJOSEXPLOTACION", "IDPREFIJOSEXPLOTACION_PEXP",
                     "GENIDPREFIJOSEXPLOTACION",
                     {{"ID_CUENTASEXPLOTACION_PEXP", entero(*id)},
                      {"PREFIJO_PEXP", db::Value(prefijo)},
                      {"TIPOPREFIJO_PEXP", db::Value(n <= 2 + kPrefijosDebe ? "D" : "H")},
                      {"NOMBREPREFIJO_PEXP", db::Value(NombrePrefijo(codigo))},
                      {"TITULO_PEXP", db::Value("")},
                      {"ORDENTITULO_PEXP", db::Value()}});
    }
}

// Both texts name the account by its code and name fields, which ImportarRegistro did not clean.
TextosRechazo TImportadorCuentasExplotacion::Rechazo() const {
    const std::string valores = Campo(1) + " / " + "Nombre = " + Campo(2);
    TextosRechazo t;
    t.Corto = "Cuentas de Explotación: Codigo = " + valores;
    t.Largo = "Error en el traspaso de las Cuentas de Explotación: Codigo = " + valores;
    return t;
}

// --- Depreciation tables ----------------------------------------------

TImportadorTablaAmortizacion::TImportadorTablaAmortizacion(ContextoImportacion& contexto)
    : TImportadorInmovilizadoBase(contexto) {
    // Field 1 is the activity key, field 2 the table code and field 3 its name. Fields 4 and 5 are
    // the maximum years and percentage.
    AgregarCampo("TIPOTABLA_TIP", 3, true);
    AgregarCampo("CODIGO_TIP", 3, true);
    AgregarCampo("NOMBRE_TIP", 3, true);
    AgregarCampo("ANYOSMAX_TIP", 1, true);
    AgregarCampo("PORCENTAJEMAX_TIP", 2, true);
}

void TImportadorTablaAmortizacion::Iniciar() {
    buscarActividad_ = &Sentencia(
        "SELECT IDACTIVIDAD_ACT, CLAVEACTIVIDAD_ACT FROM ACTIVIDADESEMPRESA "
        "WHERE CLAVEACTIVIDAD_ACT = :ParCodigo");
    buscar_ = &Sentencia(
        "SELECT IDTIPOINMOVILIZADO_TIP, CODIGO_TIP, TIPOTABLA_TIP FROM TIPOINMOVILIZADO "
        "WHERE CODIGO_TIP = :ParCodigo");
}

std::string TImportadorTablaAmortizacion::TextoRegistro() const {
    return "Traspasando Tablas de Amortización.  " + Campo(2);
}

// A missing activity is created with a default name that carries its key, even when the table
// turns out to be left alone.
void TImportadorTablaAmortizacion::ImportarRegistro() {
    std::optional<std::int64_t> actividad = BuscarCodigo(*buscarActividad_, Campo(1));
    if (!actividad)
        actividad = InsertarFila(
            "ACTIVIDADESEMPRESA", "IDACTIVIDAD_ACT", "GENIDACTIVIDADESEMPRESA",
            {{"CLAVEACTIVIDAD_ACT", db::Value(Campo(1))},
             {"ACTIVIDAD_ACT", db::Value("ACTIVIDAD CREADA POR DEFECTO (" + Campo(1) + ")")}});

    // Unlike BuscarCodigo, this loop also reads the table's kind, and it does not skip rows whose
    // id is 0. A null kind counts as 0.
    buscar_->setParam("ParCodigo", db::Value(Campo(2)));
    buscar_->openCursor();
    std::optional<std::int64_t> id;
    std::int64_t tipoTabla = 0;
    while (!id && buscar_->fetch())
        if (texto(buscar_->value(1u)) == Campo(2)) {
            id = buscar_->value(0u).asInt();
            tipoTabla = buscar_->value(2u).isNull() ? 0 : buscar_->value(2u).asInt();
        }
    buscar_->closeCursor();

    // The years go through Cuenta and the percentage through Importe, so non-numeric fields store
    // 0 instead of rejecting the record.
    Fila fila{{"ANYOSMAX_TIP", entero(Cuenta(4))},
              {"PORCENTAJEMAX_TIP", db::Value(Importe(5))},
              {"ID_ACTIVIDADESEMPRESA_ACT", entero(*actividad)}};
    // A new table gets kind 1, which makes it updatable by later runs.
    if (!id) {
        fila.emplace_back("CODIGO_TIP", db::Value(Campo(2)));
        fila.emplace_back("NOMBRE_TIP", db::Value(Campo(3)));
        fila.emplace_back("TIPOTABLA_TIP", db::Value(1));
        fila.emplace_back("FECHAALTA_TIP", db::Value(db::DateTime::now()));
        fila.emplace_back("USUARIOALTA_TIP", db::Value(Contexto().IDSYSDBA));
        InsertarFila("TIPOINMOVILIZADO", "IDTIPOINMOVILIZADO_TIP", "GENIDTIPOINMOVILIZADO", fila);
    } else if (tipoTabla == 1) {
        fila.emplace_back("FECHAMODIFICACION_TIP", db::Value(db::DateTime::now()));
        fila.emplace_back("USUARIOMODIFICACION_TIP", db::Value(Contexto().IDSYSDBA));
        ActualizarFila("TIPOINMOVILIZADO", "IDTIPOINMOVILIZADO_TIP", *id, fila);
    }
    // A table of another kind is the accounting program's own: left alone.
}

TextosRechazo TImportadorTablaAmortizacion::Rechazo() const {
    const std::string valores = Campo(2) + " / " + "Nombre = " + Campo(3);
    TextosRechazo t;
    t.Corto = "Tablas de Amortización: Codigo = " + valores;
    t.Largo = "Error en el traspaso de las Tablas de Amortización: Codigo = " + valores;
    return t;
}

// --- Fixed-asset cards ------------------------------------------------

TImportadorInmovilizado::TImportadorInmovilizado(ContextoImportacion& contexto)
    : TImportadorInmovilizadoBase(contexto) {
    // Names the card's 43 fields in file order. Field 42 is the department name and field 43 the
    // premises name; both are used when those are created.
    for (const char* c : {"CODIGO_INM",
                          "NOMBRE_INM",
                          "EMPRESA",
                          "ID_LOCALES_INM",
                          "ID_DEPARTAMENTOS_INM",
                          "ID_TIPOINMOVILIZADO_INM",
                          "CUENTAPROVEEDOR_INM",
                          "NOMBREPROVEEDOR_INM",
                          "DOMICILIO_VIAPUBLICA_INM",
                          "POBLACION_INM",
                          "PROVINCIA_INM",
                          "CODIGOPOSTAL_INM",
                          "NIF_INM",
                          "PREFIJO_INM",
                          "TELEFONO1_INM",
                          "FAX_INM",
                          "FORMAPAGO1",
                          "FORMAPAGO2",
                          "FORMAPAGO3",
                          "BIENUSADO_SN_INM",
                          "FECHACOMPRA_INM",
                          "PRECIOCOMPRA_INM",
                          "VALORRESIDUAL_INM",
                          "TOTALAMORTIZADO_INM",
                          "VALORACTUAL_INM",
                          "ANYOSVIDAUTIL_INM",
                          "PERIODOAMORTIZACION_INM",
                          "TIPOAMORTIZACION_INM",
                          "PORCENTAJEAMORTIZACION_INM",
                          "CUOTAFIJAAMORTIZADA_INM",
                          "FECHAULTIMAAMORTIZACION_INM",
                          "ULTIMACUOTAAMORTIZADA_INM",
                          "FECHABAJA_INM",
                          "IMPORTEBAJA_INM",
                          "MOTIVOBAJA_INM",
                          "CUENTAINMOVILIZADO_INM",
                          "CUENTAAMORTIZACION_INM",
                          "CUENTADOTACION_INM",
                          "OBSERVACIONES1",
                          "OBSERVACIONES2",
                          "OBSERVACIONES3",
                          "DEPARTAMENTO",
                          "LOCAL"})
        AgregarCampo(c, 3, true);
}

// The table lookup also returns the maximum years and percentage, which are copied onto the card.
void TImportadorInmovilizado::Iniciar() {
    buscarLocal_ =
        &Sentencia("SELECT IDLOCALES_LOC, CODIGO_LOC FROM LOCALES WHERE CODIGO_LOC = :ParCodigo");
    buscarDepartamento_ = &Sentencia(
        "SELECT IDDEPARTAMENTOS_DEP, CODIGO_DEP FROM DEPARTAMENTOS WHERE CODIGO_DEP = :ParCodigo");
    buscarTabla_ = &Sentencia(
        "SELECT IDTIPOINMOVILIZADO_TIP, CODIGO_TIP, ANYOSMAX_TIP, PORCENTAJEMAX_TIP FROM "
        "TIPOINMOVILIZADO WHERE CODIGO_TIP = :ParCodigo");
    buscar_ = &Sentencia(
        "SELECT IDINMOVILIZADO_INM, CODIGO_INM FROM INMOVILIZADO WHERE CODIGO_INM = :ParCodigo");
}

std::string TImportadorInmovilizado::TextoRegistro() const {
    return "Traspasando Fichas del Inmovilizado.  " + Campo(1);
}

void TImportadorInmovilizado::ImportarRegistro() {
    // Only records with fewer than 38 fields are rejected here, before any premises, department or
    // table is created.
    if (RegistroN7().size() < 38)
        throw std::runtime_error("La línea tiene " + std::to_string(RegistroN7().size()) +
                                 " campos y se esperaban 43");
    // These three codes are cleaned with CodigoLimpio. The card code in field 1 is matched as
    // written.
    const std::string local = CodigoLimpio(4);
    const std::string departamento = CodigoLimpio(5);
    const std::string tabla = CodigoLimpio(6);

    std::optional<std::int64_t> idLocal, idDepartamento, idTabla;
    // An empty code leaves the id empty, and the card stores null for that link.
    if (!local.empty()) {
        idLocal = BuscarCodigo(*buscarLocal_, local);
        if (!idLocal)
            idLocal = InsertarFila(
                "LOCALES", "IDLOCALES_LOC", "GENIDLOCALES",
                {{"CODIGO_LOC", db::Value(local)},
                 {"NOMBRE_LOC",
                  db::Value(Campo(43).empty() ? "LOCAL CREADO EN LA IMPORTACIÓN (" + local + ")"
                                              : Campo(43))}});
    }
    if (!departamento.empty()) {
        idDepartamento = BuscarCodigo(*buscarDepartamento_, departamento);
        if (!idDepartamento)
            idDepartamento = InsertarFila(
                "DEPARTAMENTOS", "IDDEPARTAMENTOS_DEP", "GENIDDEPARTAMENTOS",
                {{"CODIGO_DEP", db::Value(departamento)},
                 {"NOMBRE_DEP",
                  db::Value(Campo(42).empty()
                                ? "DEPARTAMENTO CREADO EN LA IMPORTACIÓN (" + departamento + ")"
                                : Campo(42))}});
    }
    // These default to 0 when the card names no table. When a table is found, its own values are
    // copied as read, and they may be null.
    db::Value anyosMax = db::Value(0), porcentajeMax = db::Value(0.0);
    if (!tabla.empty()) {
        buscarTabla_->setParam("ParCodigo", db::Value(tabla));
        buscarTabla_->openCursor();
        while (!idTabla && buscarTabla_->fetch())
            if (texto(buscarTabla_->value(1u)) == tabla && buscarTabla_->value(0u).asInt() != 0) {
                idTabla = buscarTabla_->value(0u).asInt();
                anyosMax = buscarTabla_->value(2u);
                porcentajeMax = buscarTabla_->value(3u);
            }
        buscarTabla_->closeCursor();
        if (!idTabla) {
            // The card's own years and percentage make the new table: they
            // must be numbers.
            const std::int64_t anyos = Entero(26);
            const double porcentaje = Redondear(3, Decimal(29));
            anyosMax = entero(anyos);
            porcentajeMax = db::Value(porcentaje);
            idTabla = InsertarFila(
                "TIPOINMOVILIZADO", "IDTIPOINMOVILIZADO_TIP", "GENIDTIPOINMOVILIZADO",
                {{"CODIGO_TIP", db::Value(tabla)},
                 {"NOMBRE_TIP", db::Value("TABLA CREADA EN LA IMPORTACIÓN (" + tabla + ")")},
                 {"PORCENTAJEMAX_TIP", porcentajeMax},
                 {"ANYOSMAX_TIP", anyosMax},
                 {"FECHAALTA_TIP", db::Value(db::DateTime::now())},
                 {"USUARIOALTA_TIP", db::Value(Contexto().IDSYSDBA)},
                 {"TIPOTABLA_TIP", db::Value(1)}});
        }
    }

    // A badly formed purchase date throws. A blank or impossible one falls back to the last
    // depreciation date, and both may end up null.
    std::optional<db::DateTime> compra = FechaValida(21);
    const std::optional<db::DateTime> ultima = FechaValida(31);
    if (!compra)
        compra = ultima;
    // Maps the file's method letters: "L" stays "L", "C" becomes "P" and "D" becomes "R". Any
    // other value, the empty one included, leaves the text empty, which stores null.
    std::string tipo;
    const std::string metodo = CodigoLimpio(28);
    if (metodo == "L")
        tipo = "L";
    else if (metodo == "C")
        tipo = "P";
    else if (metodo == "D")
        tipo = "R";
    // An empty period is stored as "A".
    const std::string periodo = CodigoLimpio(27);

    // The phone and the fax both take field 14 as a prefix: with "91" and "5551234" the phone is
    // "915551234".
    Fila fila{{"ID_LOCALES_INM", opcional(idLocal)},
              {"ID_DEPARTAMENTOS_INM", opcional(idDepartamento)},
              {"ID_TIPOINMOVILIZADO_INM", opcional(idTabla)},
              {"CUENTAPROVEEDOR_INM", db::Value(Campo(7))},
              {"NOMBREPROVEEDOR_INM", db::Value(Campo(8))},
              {"DOMICILIO_VIAPUBLICA_INM", db::Value(Campo(9))},
              {"POBLACION_INM", db::Value(Campo(10))},
              {"PROVINCIA_INM", db::Value(Campo(11))},
              {"CODIGOPOSTAL_INM", db::Value(Campo(12))},
              {"NIF_INM", db::Value(Campo(13))},
              {"TELEFONO1_INM", db::Value(Campo(14) + Campo(15))},
              {"FAX_INM", db::Value(Campo(14) + Campo(16))},
              {"BIENUSADO_SN_INM", db::Value(Marca(20))},
              {"FECHACOMPRA_INM", fecha(compra)},
              {"PRECIOCOMPRA_INM", db::Value(Importe(22))},
              {"VALORRESIDUAL_INM", db::Value(Importe(23))},
              {"TOTALAMORTIZADO_INM", db::Value(Importe(24))},
              {"VALORACTUAL_INM", db::Value(Importe(25))},
              {"ANYOSVIDAUTIL_INM", entero(Cuenta(26))},
              {"PERIODOAMORTIZACION_INM", db::Value(periodo.empty() ? "A" : periodo)},
              {"TIPOAMORTIZACION_INM", textoONulo(tipo)},
              {"PORCENTAJEAMORTIZACION_INM", db::Value(Importe(29))},
              {"CUOTAFIJAAMORTIZADA_INM", db::Value(Importe(30))},
              {"FECHAULTIMAAMORTIZACION_INM", fecha(ultima)},
              {"ULTIMACUOTAAMORTIZADA_INM", db::Value(Importe(32))},
              {"FECHABAJA_INM", fecha(FechaValida(33))},
              {"IMPORTEBAJA_INM", db::Value(Importe(34))},
              {"MOTIVOBAJA_INM", db::Value(Campo(35))},
              {"CUENTAINMOVILIZADO_INM", db::Value(Campo(36))},
              {"CUENTAAMORTIZACION_INM", db::Value(Campo(37))},
              {"CUENTADOTACION_INM", db::Value(Campo(38))},
              {"ANYOSMAX_INM", anyosMax},
              {"PORCENTAJEMAX_INM", porcentajeMax}};
    // An existing card keeps its code and name, so a name changed in the file is not applied.
    // Every other column is rewritten.
    if (auto id = BuscarCodigo(*buscar_, Campo(1))) {
        fila.emplace_back("FECHAMODIFICACION_INM", db::Value(db::DateTime::now()));
        fila.emplace_back("USUARIOMODIFICACION_INM", db::Value(Contexto().IDSYSDBA));
        ActualizarFila("INMOVILIZADO", "IDINMOVILIZADO_INM", *id, fila);
    } else {
        fila.emplace_back("CODIGO_INM", db::Value(Campo(1)));
        fila.emplace_back("NOMBRE_INM", db::Value(Campo(2)));
        fila.emplace_back("FECHAALTA_INM", db::Value(db::DateTime::now()));
        fila.emplace_back("USUARIOALTA_INM", db::Value(Contexto().IDSYSDBA));
        InsertarFila("INMOVILIZADO", "IDINMOVILIZADO_INM", "GENIDINMOVILIZADO", fila);
    }
}

TextosRechazo TImportadorInmovilizado::Rechazo() const {
    const std::string valores = Campo(1) + " / " + "Nombre = " + Campo(2);
    TextosRechazo t;
    t.Corto = "Fichas de Inmovilizado: Codigo = " + valores;
    t.Largo = "Error en el traspaso de las Fichas de Inmovilizado: Codigo = " + valores;
    return t;
}

// --- Depreciation lines -----------------------------------------------

TImportadorLineasInmovilizado::TImportadorLineasInmovilizado(ContextoImportacion& contexto)
    : TImportadorInmovilizadoBase(contexto) {
    // Field 1 is the card's code, not an id, and it is resolved through buscarFicha_.
    AgregarCampo("ID_INMOVILIZADO_AMO", 3, true);
    AgregarCampo("FECHAAMORTIZACION_AMO", 4, true);
    AgregarCampo("VALORNETOAMORTIZADO_AMO", 2, true);
    AgregarCampo("TIPOAMORTIZACION_AMO", 3, true);
    AgregarCampo("PORCENTAJEAMORTIZADO_AMO", 2, true);
    AgregarCampo("CUOTAAMORTIZADA_AMO", 2, true);
    AgregarCampo("PERIODOAMORTIZADO_AMO", 3, true);
    AgregarCampo("AMORTIZADO_SN_AMO", 3, true);
}

// A line is identified by its date together with its card, so a card has at most one line per
// date.
void TImportadorLineasInmovilizado::Iniciar() {
    buscarFicha_ = &Sentencia(
        "SELECT IDINMOVILIZADO_INM, CODIGO_INM FROM INMOVILIZADO WHERE CODIGO_INM = :ParCodigo");
    buscar_ = &Sentencia(
        "SELECT IDAMORTIZACIONES_AMO FROM AMORTIZACIONES WHERE (FECHAAMORTIZACION_AMO = "
        ":ParFecha) AND (ID_INMOVILIZADO_AMO = :ParIdInmov)");
}

std::string TImportadorLineasInmovilizado::TextoRegistro() const {
    return "Traspasando Tablas de Amortización.  " + Campo(2);
}

// The card is matched on the raw code of field 1.
void TImportadorLineasInmovilizado::ImportarRegistro() {
    // A line of a card that is not there is told, not dropped unseen.
    const auto ficha = BuscarCodigo(*buscarFicha_, Campo(1));
    if (!ficha)
        throw std::runtime_error("No existe la ficha de inmovilizado " + Campo(1) +
                                 ": importe antes las fichas");
    db::DateTime dia;  // 30/12/1899, the zero date
    dia.year = 1899;
    dia.month = 12;
    dia.day = 30;
    // A badly formed date throws. A blank or impossible one keeps the zero date.
    if (auto f = FechaValida(2))
        dia = *f;
    // Amounts use Decimal, not the value_or(0.0) fallback of Importe.
    Fila fila{{"ID_INMOVILIZADO_AMO", entero(*ficha)},
              {"FECHAAMORTIZACION_AMO", db::Value(dia)},
              {"VALORNETOAMORTIZADO_AMO", db::Value(Redondear(3, Decimal(3)))},
              {"TIPOAMORTIZACION_AMO", db::Value(Campo(4))},
              {"PORCENTAJEAMORTIZADO_AMO", db::Value(Redondear(3, Decimal(5)))},
              {"CUOTAAMORTIZADA_AMO", db::Value(Redondear(3, Decimal(6)))},
              {"PERIODOAMORTIZADO_AMO", db::Value(Campo(7))},
              {"AMORTIZADO_SN_AMO", db::Value(Marca(8))}};
    // Only the first row is read, and only an id of at least 1 counts. Two lines of one card that
    // both have blank dates share the zero date, so the second one updates the row written by the
    // first.
    buscar_->setParam("ParFecha", db::Value(dia));
    buscar_->setParam("ParIdInmov", entero(*ficha));
    buscar_->openCursor();
    std::optional<std::int64_t> id;
    if (buscar_->fetch() && buscar_->value(0u).asInt() >= 1)
        id = buscar_->value(0u).asInt();
    buscar_->closeCursor();
    if (id)
        ActualizarFila("AMORTIZACIONES", "IDAMORTIZACIONES_AMO", *id, fila);
    else
        InsertarFila("AMORTIZACIONES", "IDAMORTIZACIONES_AMO", "GENIDAMORTIZACIONES", fila);
}

// The texts name the line by its card code and the date field as written.
TextosRechazo TImportadorLineasInmovilizado::Rechazo() const {
    const std::string valores = Campo(1) + " / " + "Fecha = " + Campo(2);
    TextosRechazo t;
    t.Corto = "Amortizaciones del Inmovilizado: Codigo = " + valores;
    t.Largo = "Error en el traspaso de las Amortizaciones del Inmovilizado: Codigo = " + valores;
    return t;
}

}  // namespace ledra
