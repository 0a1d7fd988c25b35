/*
 * Implements the writes of the spreadsheet and text imports into the accounting database, plus
 * small text and date helpers. EscrituraContable keeps one prepared statement per distinct SQL
 * text in a map. Each statement is bound to the context's connection and transaction and reused
 * for the whole run. Inserts and updates go through the shared row-writing helpers, which get
 * their statements from Sentencia. Lookups open a cursor, read at most one row and close it again,
 * so the same prepared statement can be opened on the next call. Several steps end in Confirmar,
 * so those steps are also commit points for the caller.
 */
#include "admin/imports/others/hojas/escritura_contable.h"

#include <QString>
#include <cmath>

#include "admin/data/conexion_contabilidad.h"
#include "admin/imports/escritura_filas.h"
#include "components/interaccion.h"

namespace ledra {

// The text goes through QString, so n counts decoded characters rather than UTF-8 bytes. For
// example, "Año" with n 2 gives "Añ", although "ñ" takes two bytes.
std::string Izquierda(const std::string& texto, int n) {
    return QString::fromStdString(texto).left(n).toStdString();
}

// A maximum of 41 in the first column gives 42. No row, or a NULL (as MAX over no rows gives),
// gives 1. Closing the cursor leaves the prepared statement ready to open again.
long long SiguienteNumero(db::Statement& maximo) {
    maximo.openCursor();
    long long siguiente = 1;
    if (maximo.fetch() && !maximo.value(0u).isNull())
        siguiente = maximo.value(0u).asInt() + 1;
    maximo.closeCursor();
    return siguiente;
}

// Only the first row is read, and column 1 is not used. A NULL name becomes "".
std::pair<std::int64_t, std::string> CuentaHallada(db::Statement& buscar) {
    std::pair<std::int64_t, std::string> r{0, ""};
    buscar.openCursor();
    if (buscar.fetch()) {
        r.first = buscar.value(0u).asInt();
        r.second = buscar.value(2u).isNull() ? "" : buscar.value(2u).asString();
    }
    buscar.closeCursor();
    return r;
}

// Dots are removed before the "A9" search, so "A9.000.001" becomes "A9000001" and then "90000001".
// Each search resumes after the replaced pair, so "A9A9" gives "9090".
std::string LimpiarCodigoCuenta(std::string codigo) {
    std::string r;
    for (char c : codigo)
        if (c != '.')
            r += c;
    for (std::size_t p = r.find("A9"); p != std::string::npos; p = r.find("A9", p + 2))
        r.replace(p, 2, "90");
    return r;
}

// rfind from position 0 can only match at the start, so this is a prefix test. An empty prefix is
// always true.
bool EmpiezaPor(const std::string& texto, const std::string& prefijo) {
    return texto.rfind(prefijo, 0) == 0;
}

// Copies the cell's date and time fields one to one, with no range check.
db::Value Fecha(const readers::FechaCelda& f) {
    db::DateTime d;
    d.year = f.anio;
    d.month = f.mes;
    d.day = f.dia;
    d.hour = f.hora;
    d.minute = f.minuto;
    d.second = f.segundo;
    return db::Value(d);
}

EscrituraContable::EscrituraContable(ContextoImportacion& ctx) : ctx_(ctx) {}

EscrituraContable::~EscrituraContable() = default;

// operator[] adds an empty pointer for a text not seen before. That first call creates and
// prepares the statement, and every later call with the identical text returns it.
db::Statement& EscrituraContable::Sentencia(const std::string& sql) {
    auto& s = sentencias_[sql];
    if (!s) {
        s = std::make_unique<db::Statement>(ctx_.Conexion.BD(), ctx_.Conexion.Transaccion(), sql);
        s->prepare();
    }
    return *s;
}

// Hands the row helper a lambda over Sentencia, so each generated INSERT text is prepared only
// once per run.
std::int64_t EscrituraContable::Insertar(const std::string& tabla, const std::string& clave,
                                         const std::string& generador, const Fila& fila) {
    return InsertarFilaTabla(
        [this](const std::string& sql) -> db::Statement& { return Sentencia(sql); }, tabla, clave,
        generador, fila);
}

void EscrituraContable::Actualizar(const std::string& tabla, const std::string& clave,
                                   std::int64_t id, const Fila& fila) {
    ActualizarFilaTabla([this](const std::string& sql) -> db::Statement& { return Sentencia(sql); },
                        tabla, clave, id, fila);
}

// The code is compared again on the fetched row, and only the first row counts. If the text
// differs or there is no row, the result is empty.
std::optional<std::int64_t> EscrituraContable::BuscarCuenta(const std::string& codigo) {
    db::Statement& s = Sentencia(
        "SELECT CODIGO_CTA, IDCUENTASAUXILIARES_CTA FROM CUENTASAUXILIARES WHERE (CODIGO_CTA = "
        ":PARCUENTA)");
    s.setParam("PARCUENTA", db::Value(codigo));
    s.openCursor();
    std::optional<std::int64_t> id;
    if (s.fetch() && s.value(0u).asString() == codigo)
        id = s.value(1u).asInt();
    s.closeCursor();
    return id;
}

// Each of the four columns is appended with 0 only when fila has no column of that name, so a
// value the caller gives is kept. fila is a copy, so the caller's row is not changed.
std::int64_t EscrituraContable::InsertarCuenta(Fila fila) {
    for (const char* c : {"NOINCLUIREN347SN_CTA", "CUENTATIPOVARIOSSN_CTA", "SALDONMENOS2DEBE_CTA",
                          "SALDONMENOS2HABER_CTA"}) {
        bool dada = false;
        for (const auto& [col, v] : fila)
            dada = dada || col == c;
        if (!dada)
            fila.emplace_back(c, db::Value(0));
    }
    return Insertar("CUENTASAUXILIARES", "IDCUENTASAUXILIARES_CTA", "GENIDCUENTASAUXILIARES", fila);
}

void EscrituraContable::ActualizarCuenta(std::int64_t id, const Fila& fila) {
    Actualizar("CUENTASAUXILIARES", "IDCUENTASAUXILIARES_CTA", id, fila);
}

std::int64_t EscrituraContable::InsertarDatosAuxiliares(const Fila& fila) {
    return Insertar("DATOSAUXILIARES", "IDDATOSAUXILIARES_DAT", "GENIDDATOSAUXILIARES", fila);
}

// There is no WHERE clause, so every EMPRESAS row gets the same digit count.
void EscrituraContable::ActualizarDigitos(int n) {
    db::Statement& s = Sentencia("UPDATE EMPRESAS SET NUMERODIGITOSCTA__EMP = :N");
    s.setParam("N", db::Value(n));
    s.execute();
}

// Groups the series-0 lines (TIPOX_DIA NULL or 0) by reordered entry number. An entry with any
// line carrying the mark goes into Importados, with a NULL number as 0. Every other entry adds its
// line count to Ajenos. Example: entry 5 with 3 unmarked lines and entry 7 with one marked line
// give Importados {7} and Ajenos 3. The transaction is committed before returning.
DiarioExistente EscrituraContable::LeerDiarioExistente(const std::string& marca) {
    DiarioExistente d;
    db::Statement& q = Sentencia(
        "SELECT NUMASIENTOREORDENADO_DIA, MAX(CASE WHEN FICHEROTRASPASO_DIA = :MARCA THEN 1 ELSE "
        "0 END), COUNT(*) FROM DIARIO WHERE COALESCE(TIPOX_DIA, 0) = 0 GROUP BY 1");
    q.setParam("MARCA", db::Value(marca));
    q.openCursor();
    while (q.fetch()) {
        if (q.value(1u).asInt() == 1)
            d.Importados.insert(q.value(0u).isNull() ? 0 : static_cast<int>(q.value(0u).asInt()));
        else
            d.Ajenos += q.value(2u).asInt();
    }
    q.closeCursor();
    Confirmar();
    return d;
}

// The user is asked only when foreign lines exist; their yes or no is the result.
bool EscrituraContable::AdmitirDiario(const DiarioExistente& d) {
    if (d.Ajenos == 0)
        return true;
    return ctx_.Ui.preguntarSiNo(
        "El ejercicio de destino ya tiene " + std::to_string(d.Ajenos) +
        " apuntes que no vienen de una importación de este formato: los asientos del libro se "
        "añadirán a ellos, aunque tengan los mismos números. ¿Desea continuar?");
}

std::int64_t EscrituraContable::InsertarApunte(const Fila& fila) {
    return Insertar("DIARIO", "IDDIARIO_DIA", "GENIDDIARIO", fila);
}

// Both blocking and leasing flags are appended as 0 to a copy of the caller's row.
std::int64_t EscrituraContable::InsertarLibroIva(const Fila& fila) {
    Fila f = fila;
    f.emplace_back("BLOQUEADOSN_LIVA", db::Value(0));
    f.emplace_back("LEASING_SN_LIVA", db::Value(0));
    return Insertar("LIBROIVA", "IDLIBROIVA_LIVA", "GENIDLIBROIVA", f);
}

std::int64_t EscrituraContable::InsertarBaseLibroIva(const Fila& fila) {
    Fila f = fila;
    f.emplace_back("BLOQUEADOSN_BIVA", db::Value(0));
    return Insertar("BASESLIBROIVA", "IDBASESLIBROIVA_BIVA", "GENIDBASESLIBROIVA", f);
}

// The lookup uses the percentage rounded to 2 decimals. contador is updated in place, so
// successive new types continue the sequence: empty gives "1", and "3" gives "4". columnasNuevo is
// appended after the fixed columns.
std::int64_t EscrituraContable::TipoIva(double porcentaje, const std::string& clase,
                                        std::string& contador, const Fila& columnasNuevo) {
    db::Statement& s = Sentencia(
        "SELECT IDTABLAIVA_IVA FROM TABLAIVA WHERE (PORCENTAJEIVA_IVA = :ParPorcentaje) AND "
        "(SOPOR_REPER_IVA = :ParTipo)");
    s.setParam("ParPorcentaje", db::Value(Redondear2(porcentaje)));
    s.setParam("ParTipo", db::Value(clase));
    s.openCursor();
    std::optional<std::int64_t> id;
    if (s.fetch())
        id = s.value(0u).asInt();
    s.closeCursor();
    if (id)
        return *id;
    contador = contador.empty() ? "1" : std::to_string(std::stoll(contador) + 1);
    Fila f{
        {"CODIGO_IVA", db::Value(contador)},   {"NOMBRE_IVA", db::Value("NACIONAL")},
        {"SOPOR_REPER_IVA", db::Value(clase)}, {"PORCENTAJEIVA_IVA", db::Value(porcentaje)},
        {"CLASEIVA_IVA", db::Value(1)},        {"OPERACIONIVA_IVA", db::Value("N")},
        {"DEDUCIBLESN_IVA", db::Value(1)},     {"FECHAALTA_IVA", db::Value(db::DateTime::now())}};
    for (const auto& c : columnasNuevo)
        f.push_back(c);
    return Insertar("TABLAIVA", "IDTABLAIVA_IVA", "GENIDTABLAIVA", f);
}

// Takes the lowest-keyed journal type with TIPODIARIO_TDIA 9. If none exists, id stays 0 and the
// lines get 0. Lines of the entry on other accounts are left as they are, and both updates are
// committed together.
void EscrituraContable::AjustarAsientRegularizacion(int asiento) {
    db::Statement& tipo = Sentencia(
        "SELECT FIRST 1 IDTIPODIARIO_TDIA FROM TIPODIARIO WHERE TIPODIARIO_TDIA = 9 "
        "ORDER BY IDTIPODIARIO_TDIA");
    tipo.openCursor();
    std::int64_t id = 0;
    if (tipo.fetch())
        id = tipo.value(0u).asInt();
    tipo.closeCursor();
    db::Statement& a = Sentencia(
        "UPDATE DIARIO SET ID_TIPODIARIO_DIA = :TIPO, TIPOASIENTO_DIA = 9 WHERE "
        "NUMASIENTOREORDENADO_DIA = :ASIENTO AND COALESCE(TIPOX_DIA, 0) = 0 AND "
        "(CUENTA_DIA STARTING WITH '6' OR CUENTA_DIA STARTING WITH '7')");
    a.setParam("TIPO", db::Value(static_cast<long long>(id)));
    a.setParam("ASIENTO", db::Value(asiento));
    a.execute();
    db::Statement& b = Sentencia(
        "UPDATE DIARIO SET ID_TIPODIARIO_DIA = :TIPO, TIPOASIENTO_DIA = 0 WHERE "
        "NUMASIENTOREORDENADO_DIA = :ASIENTO AND COALESCE(TIPOX_DIA, 0) = 0 AND "
        "CUENTA_DIA STARTING WITH '129'");
    b.setParam("TIPO", db::Value(static_cast<long long>(id)));
    b.setParam("ASIENTO", db::Value(asiento));
    b.execute();
    Confirmar();
}

// The procedure runs on the import's transaction and is committed right after.
void EscrituraContable::RecalcularSaldos() {
    Sentencia("EXECUTE PROCEDURE PRRECALCULARSALDOSCTAS").execute();
    Confirmar();
}

// The first commit makes the rows written so far durable before the procedure runs, so a failing
// procedure cannot undo them.
void EscrituraContable::ActualizarContadores() {
    Confirmar();
    Sentencia("EXECUTE PROCEDURE PRACTUALIZARCONTADORESEMPRESA").execute();
    Confirmar();
}

// Commits only an active transaction, so a second call in a row, or a call with nothing pending,
// does nothing.
void EscrituraContable::Confirmar() {
    if (ctx_.Conexion.Transaccion().active())
        ctx_.Conexion.Transaccion().commit();
}

}  // namespace ledra
