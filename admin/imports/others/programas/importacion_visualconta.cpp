/*
 * Imports Visual Conta accounts into the accounting database, either from an ODBC file data source
 * or from a fixed-width account file. Each run first reads its whole source, so a read error
 * returns through Fallo before any row is written. It then hands every account to lotes_, which
 * puts each write under a savepoint and commits in batches. Ledger rows are upserted into
 * CUENTASMAYOR. Auxiliary rows need a ledger prefix already stored; they are upserted into
 * CUENTASAUXILIARES with a DATOSAUXILIARES row. r_ collects the counts and the outcome, and it is
 * reset at the start of each run.
 */
#include "admin/imports/others/programas/importacion_visualconta.h"

#include <QString>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "admin/data/conexion_contabilidad.h"
#include "components/avance_proceso.h"
#include "components/interaccion.h"
#include "platform/db/statement.h"
#include "platform/readers/fixed_width/lector_ancho_fijo.h"
#include "platform/readers/odbc/fuente_odbc.h"

namespace ledra {

namespace {

// Widens the id to long long, the integer type db::Value is built from here.
db::Value entero(std::int64_t v) {
    return db::Value(static_cast<long long>(v));
}

// A column the row lacks reads as a static empty string, so callers never need a find check.
// Lookups use upper-case names such as "CUENTA".
const std::string& col(const FilaEurowin& f, const char* nombre) {
    static const std::string vacio;
    auto it = f.find(nombre);
    return it == f.end() ? vacio : it->second;
}

// A number in decimal text with "."; false when it is not one.
bool leerNumero(std::string s, double& v) {
    // Spaces are trimmed from both ends before a trailing minus is looked for. " 12.50- " becomes
    // "12.50-", then -12.5.
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    s = s.substr(i);
    bool negativo = false;
    if (!s.empty() && s.back() == '-') {  // "12.50-"
        negativo = true;
        s.pop_back();
    }
    // Blank text, or a lone "-", counts as a valid zero.
    if (s.empty()) {
        v = 0;
        return true;
    }
    // The leading plus is removed because from_chars does not accept it.
    if (s[0] == '+')
        s.erase(0, 1);
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must be consumed, so "1,5" or "12a" is rejected rather than read as a prefix.
    if (ec != std::errc() || p != s.data() + s.size())
        return false;
    if (negativo)
        v = -v;
    return true;
}

// Any text leerNumero rejects becomes 0, with no error.
double numero(const std::string& s) {
    double v = 0;
    return leerNumero(s, v) ? v : 0;
}

// A logical read as text: false for "F", "Falso", "0" and empty.
bool verdadero(const std::string& s) {
    // Any other text, including "No" or "N", reads as true.
    return !(s.empty() || s == "F" || s == "Falso" || s == "0" || s == "f" || s == ".F.");
}

// Cuts to n UTF-8 characters, not bytes, stepping by the length its lead byte gives. With n 2,
// "Ñandú" keeps "Ña", 3 bytes. The min keeps a cut inside a final sequence from going past the
// end.
std::string primeros(const std::string& s, std::size_t n) {
    std::size_t i = 0;
    for (std::size_t c = 0; i < s.size() && c < n; ++c) {
        const auto b = static_cast<unsigned char>(s[i]);
        i += b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    }
    return s.substr(0, std::min(i, s.size()));
}

// The source's columns, upper case as the ODBC reader gives them.
const std::vector<std::string> kCuentas = {
    "Cuenta",     "Titulo",    "Auxiliar",      "cif",         "Domicilio",
    "poblacion",  "telefono1", "codigo postal", "B Domicilio", "B Poblacion",
    "B C Postal", "C Banco",   "C Sucursal",    "D Control",   "B Cuenta"};
const std::vector<std::string> kSaldos = {"Cuenta", "Año", "DEBE_00", "HABER_00"};

// The new id comes from GENIDCUENTASAUXILIARES, and RETURNING hands it back so the data row can
// link to it. Closing balances and RECARGOSN_CTA start at 0.
const char* const kInsertarCuenta =
    "INSERT INTO CUENTASAUXILIARES (IDCUENTASAUXILIARES_CTA, CODIGO_CTA, NOMBRE_CTA, "
    "RECARGOSN_CTA, INICIALDEBE_CTA, INICIALHABER_CTA, CIERREDEBE_CTA, CIERREHABER_CTA, "
    "SALDONMENOS1DEBE_CTA, SALDONMENOS1HABER_CTA) VALUES (GEN_ID(GENIDCUENTASAUXILIARES, 1), "
    ":C, :N, 0, :ID, :IH, 0, 0, :SD, :SH) RETURNING IDCUENTASAUXILIARES_CTA";
// Keyed by the stored id in :OLD rather than by code, and leaves RECARGOSN_CTA as it is. Callers
// bind the same names as for the insert, plus OLD.
const char* const kActualizarCuenta =
    "UPDATE CUENTASAUXILIARES SET CODIGO_CTA = :C, NOMBRE_CTA = :N, INICIALDEBE_CTA = :ID, "
    "INICIALHABER_CTA = :IH, CIERREDEBE_CTA = 0, CIERREHABER_CTA = 0, SALDONMENOS1DEBE_CTA = "
    ":SD, SALDONMENOS1HABER_CTA = :SH WHERE IDCUENTASAUXILIARES_CTA = :OLD";

}  // namespace

std::filesystem::path RutaDsnVisualConta() {
    const char* sys = std::getenv("ODBCSYSINI");
    // An empty ODBCSYSINI is treated as unset.
    const std::filesystem::path carpeta = sys && *sys
                                              ? std::filesystem::path(sys) / "ODBCDataSources"
                                              : std::filesystem::path("/etc/ODBCDataSources");
    return carpeta / "VisualConta.dsn";
}

// lotes_ is built from conexion_, avance_ and Politica, so those members must stay declared before
// it.
ImportacionVisualConta::ImportacionVisualConta(ConexionContabilidad& conexion, Interaccion& ui,
                                               AvanceProceso& avance)
    : conexion_(conexion), ui_(ui), avance_(avance) {}

ImportacionVisualConta::~ImportacionVisualConta() = default;

std::unique_ptr<readers::FuenteOdbc> ImportacionVisualConta::AbrirOrigen(
    const std::filesystem::path& dsn) {
    std::error_code ec;
    // The error_code overload makes a bad or unreadable path report false instead of throwing.
    if (!std::filesystem::is_regular_file(dsn, ec))
        throw ErrorOrigenImportacion("No existe el origen de datos de Visual Conta " +
                                     dsn.string() + ".");
    try {
        // The connection uses an empty user and password.
        return std::make_unique<readers::FuenteOdbc>(
            readers::FuenteOdbc::ConexionDeFicheroDsn(dsn.string()), "", "", dsn.string());
    } catch (const readers::OdbcError& e) {
        // ODBC failures are rethrown as ErrorOrigenImportacion, the one type the callers catch.
        throw ErrorOrigenImportacion(e.what());
    }
}

// Pads or trims after the prefix. Cuenta "4300012" with prefix "430" and 8 digits gives d 1 and
// "43000012". With 6 digits it gives d -1 and "430012". If the trim exceeds the rest, only the
// prefix remains. When d is 0, the code is returned unchanged.
std::string ImportacionVisualConta::CodigoAuxiliar(const std::string& cuenta,
                                                   const std::string& prefijo, int digitos) {
    std::string resto = cuenta.substr(std::min(prefijo.size(), cuenta.size()));
    const int d = digitos - static_cast<int>(prefijo.size() + resto.size());
    if (d == 0)
        return cuenta;
    if (d > 0)
        return prefijo + std::string(static_cast<std::size_t>(d), '0') + resto;
    resto.erase(0, std::min(resto.size(), static_cast<std::size_t>(-d)));
    return prefijo + resto;
}

// Returns a copy of r_, so counts made before the failure are kept.
ResultadoVisualConta ImportacionVisualConta::Fallo(const std::string& mensaje) {
    r_.Error = mensaje;
    avance_.terminar();
    ui_.mensaje(mensaje);
    return r_;
}

ResultadoVisualConta ImportacionVisualConta::Ejecutar(const std::filesystem::path& dsn,
                                                      const OpcionesVisualConta& opciones) {
    // Reset here too, so a failure to open does not return the previous run's result.
    r_ = {};
    std::unique_ptr<readers::FuenteOdbc> fuente;
    try {
        fuente = AbrirOrigen(dsn);
    } catch (const ErrorOrigenImportacion& e) {
        return Fallo(std::string("Error al intentar realizar la conexión: ") + e.what());
    }
    return Ejecutar(*fuente, opciones);
}

ResultadoVisualConta ImportacionVisualConta::Ejecutar(readers::FuenteOdbc& fuente,
                                                      const OpcionesVisualConta& opciones) {
    r_ = {};
    // o_ is kept for CargarCuentasAuxiliares; Reiniciar clears the stop flag and set-aside counts
    // of an earlier run.
    o_ = opciones;
    lotes_.Reiniciar();
    std::vector<FilaEurowin> cuentas, saldos;
    try {
        // Both tables are read in full before any write. The second name is quoted because it
        // contains a space.
        cuentas = fuente.Leer("Cuentas", kCuentas);
        saldos = fuente.Leer("\"Saldos Cuentas\"", kSaldos);
    } catch (const readers::OdbcError& e) {
        return Fallo(std::string("Error al intentar realizar la conexión: ") + e.what());
    }
    // "order by Auxiliar Desc": the auxiliary accounts first.
    std::stable_sort(cuentas.begin(), cuentas.end(),
                     [](const FilaEurowin& a, const FilaEurowin& b) {
                         // Rows whose AUXILIAR reads true go before the rest, and the stable sort
                         // keeps source order within each group. So auxiliary rows are written
                         // before this run's ledger rows.
                         return verdadero(col(a, "AUXILIAR")) && !verdadero(col(b, "AUXILIAR"));
                     });
    avance_.iniciar("PREPARANDO FICHERO DE DIARIO", static_cast<int>(cuentas.size()));
    try {
        for (const auto& f : cuentas) {
            // Cancellation is checked once per row; breaking out still commits what was written.
            if (lotes_.Parar())
                break;
            avance_.texto("Cuenta:  " + col(f, "CUENTA") + " - " + col(f, "TITULO"));
            avance_.paso();
            if (verdadero(col(f, "AUXILIAR"))) {
                CargarCuentasAuxiliares(f, saldos);
            } else if (!CargarCuentasMayor(f)) {
                lotes_.Confirmar();
                avance_.terminar();
                return r_;
            }
        }
        lotes_.Confirmar();
    } catch (const std::exception& e) {
        // The commit callback lets ConfirmarTrasError commit the rows before the failure; its
        // returned text is what Fallo reports.
        return Fallo(ConfirmarTrasError(e.what(), [&] { lotes_.Confirmar(); }));
    }
    avance_.texto("¡¡ PROCESO TERMINADO !!");
    avance_.terminar();
    // Rechazados counts rows set aside for characters the database cannot store; they are reported
    // without failing the run.
    r_.Rechazados = lotes_.Apartados();
    if (r_.Rechazados > 0)
        ui_.mensaje(lotes_.AvisoApartados());
    // A stopped run returns Detenido and leaves Terminado false.
    if (lotes_.Detenido()) {
        r_.Detenido = true;
        ui_.mensaje(
            "Proceso detenido por el usuario: se ha guardado lo importado hasta ese momento.");
        return r_;
    }
    r_.Terminado = true;
    return r_;
}

bool ImportacionVisualConta::CargarCuentasMayor(const FilaEurowin& f) {
    const std::string& codigo = col(f, "CUENTA");
    const std::string& nombre = col(f, "TITULO");
    try {
        // Upserts by code. The existence check and both write texts are cached by lotes_, so each
        // is prepared once per run.
        lotes_.Registro([&] {
            db::Statement& existe = lotes_.Sentencia(
                "SELECT CODIGO_MAY FROM CUENTASMAYOR WHERE CODIGO_MAY = :ParCodigo");
            existe.setParam("ParCodigo", db::Value(codigo));
            existe.openCursor();
            const bool hay = existe.fetch();
            existe.closeCursor();
            db::Statement& s = lotes_.Sentencia(
                hay ? "UPDATE CUENTASMAYOR SET CODIGO_MAY = :C, NOMBRE_MAY = :N WHERE CODIGO_MAY = "
                      ":C"
                    : "INSERT INTO CUENTASMAYOR (IDCUENTASMAYOR_MAY, CODIGO_MAY, NOMBRE_MAY) "
                      "VALUES (GEN_ID(GENIDCUENTASMAYOR, 1), :C, :N)");
            s.setParam("C", db::Value(codigo));
            s.setParam("N", db::Value(nombre));
            s.execute();
        });
        // Also counted when Registro set the row aside, since that path returns normally.
        ++r_.CuentasMayor;
        return true;
    } catch (const std::exception& e) {
        const std::string error = e.what();
        // The AvisoError answer decides what is stored: a summary with code and name that is also
        // shown, or the raw error text.
        if (ui_.AvisoError("Error en el traspaso",
                           "Cuentas de Mayor: Codigo = " + codigo + " / Nombre = " + nombre, error,
                           true)) {
            r_.Error = "Error en el traspaso de Cuentas de Mayor. Codigo: " + codigo +
                       " / Nombre: " + nombre;
            ui_.mensaje(r_.Error);
        } else {
            r_.Error = error;
        }
        return false;
    }
}

void ImportacionVisualConta::CargarCuentasAuxiliares(const FilaEurowin& f,
                                                     const std::vector<FilaEurowin>& saldos) {
    const std::string& cuenta = col(f, "CUENTA");
    // The ledger account: the longest of the first five prefixes that is one.
    std::string prefijo = cuenta.substr(0, 5);
    {
        db::Statement& mayor =
            lotes_.Sentencia("SELECT CODIGO_MAY FROM CUENTASMAYOR WHERE CODIGO_MAY = :ParCodigo");
        bool hallado = false;
        for (int i = 0; i < 5 && !prefijo.empty() && !hallado; ++i) {
            mayor.setParam("ParCodigo", db::Value(prefijo));
            mayor.openCursor();
            hallado = mayor.fetch();
            mayor.closeCursor();
            if (!hallado)
                prefijo.pop_back();
        }
        // Without a stored ledger prefix the account is only counted in Omitidas, and nothing of
        // it is written.
        if (!hallado) {
            ++r_.Omitidas;
            return;
        }
    }
    const std::string codigo = CodigoAuxiliar(cuenta, prefijo, o_.Digitos);
    double debe = 0, haber = 0;
    // The first balance row for this account whose year, truncated to an integer, equals
    // o_.Ejercicio supplies both amounts. With no match, both stay 0.
    for (const auto& s : saldos)
        if (col(s, "CUENTA") == cuenta &&
            static_cast<std::int64_t>(numero(col(s, "AñO"))) == o_.Ejercicio) {
            debe = Redondear2(numero(col(s, "DEBE_00")));
            haber = Redondear2(numero(col(s, "HABER_00")));
            break;
        }
    // Both writes run inside one Registro, so an error undoes the account and its data row
    // together.
    lotes_.Registro([&] {
        db::Statement& buscar = lotes_.Sentencia(
            "SELECT C.IDCUENTASAUXILIARES_CTA, D.IDDATOSAUXILIARES_DAT FROM CUENTASAUXILIARES C "
            "LEFT JOIN DATOSAUXILIARES D ON D.ID_CUENTASAUXILIARES_DAT = "
            "C.IDCUENTASAUXILIARES_CTA WHERE C.CODIGO_CTA = :C");
        buscar.setParam("C", db::Value(codigo));
        buscar.openCursor();
        std::int64_t id = 0, idDatos = 0;
        // The LEFT JOIN finds the account even without a data row, and idDatos then stays 0.
        if (buscar.fetch()) {
            id = buscar.value(0u).asInt();
            idDatos = buscar.value(1u).isNull() ? 0 : buscar.value(1u).asInt();
        }
        buscar.closeCursor();
        // id 0 selects the insert, whose RETURNING value is read after execute.
        db::Statement& s = lotes_.Sentencia(id ? kActualizarCuenta : kInsertarCuenta);
        s.setParam("C", db::Value(codigo));
        s.setParam("N", db::Value(primeros(col(f, "TITULO"), 50)));
        s.setParam("ID", db::Value(debe));
        s.setParam("IH", db::Value(haber));
        // Prior-year balances are written as zero here, unlike the fixed-width import.
        s.setParam("SD", db::Value(0.0));
        s.setParam("SH", db::Value(0.0));
        if (id)
            s.setParam("OLD", entero(id));
        s.execute();
        if (!id)
            id = s.output(0u).asInt();
        // Updates the existing data row by its id, or inserts one linked to the account through
        // :ID.
        db::Statement& d = lotes_.Sentencia(
            idDatos
                ? "UPDATE DATOSAUXILIARES SET NIF_DAT = :NIF, NOMBRE_DAT = :N, "
                  "DOMICILIO_VIAPUBLICA_DAT = :DOM, POBLACION_DAT = :POB, TELEFONO1_DAT = :TEL, "
                  "BANCODOMICILIO_DAT = :BD, BANCOPOBLACION_DAT = :BP, BANCOCODIGOPOSTAL_DAT = "
                  ":BCP, CUENTABANCO_DAT = :CB, CUENTASUCURSAL_DAT = :CS, CUENTADIGITOCONTROL_DAT "
                  "= :DC, CUENTANUMERO_DAT = :CN, CODIGOPOSTAL_DAT = :CP, "
                  "ID_CUENTASAUXILIARES_DAT = :ID WHERE IDDATOSAUXILIARES_DAT = :OLD"
                : "INSERT INTO DATOSAUXILIARES (IDDATOSAUXILIARES_DAT, NIF_DAT, NOMBRE_DAT, "
                  "DOMICILIO_VIAPUBLICA_DAT, POBLACION_DAT, TELEFONO1_DAT, BANCODOMICILIO_DAT, "
                  "BANCOPOBLACION_DAT, BANCOCODIGOPOSTAL_DAT, CUENTABANCO_DAT, "
                  "CUENTASUCURSAL_DAT, CUENTADIGITOCONTROL_DAT, CUENTANUMERO_DAT, "
                  "CODIGOPOSTAL_DAT, ID_CUENTASAUXILIARES_DAT) VALUES "
                  "(GEN_ID(GENIDDATOSAUXILIARES, 1), :NIF, :N, :DOM, :POB, :TEL, :BD, :BP, :BCP, "
                  ":CB, :CS, :DC, :CN, :CP, :ID)");
        // Text columns are cut to character limits with primeros. The bank fields that follow are
        // passed in full.
        d.setParam("NIF", db::Value(primeros(col(f, "CIF"), 12)));
        d.setParam("N", db::Value(primeros(col(f, "TITULO"), 50)));
        d.setParam("DOM", db::Value(primeros(col(f, "DOMICILIO"), 50)));
        d.setParam("POB", db::Value(primeros(col(f, "POBLACION"), 35)));
        d.setParam("TEL", db::Value(primeros(col(f, "TELEFONO1"), 15)));
        d.setParam("BD", db::Value(col(f, "B DOMICILIO")));
        d.setParam("BP", db::Value(col(f, "B POBLACION")));
        d.setParam("BCP", db::Value(col(f, "B C POSTAL")));
        d.setParam("CB", db::Value(col(f, "C BANCO")));
        d.setParam("CS", db::Value(col(f, "C SUCURSAL")));
        d.setParam("DC", db::Value(col(f, "D CONTROL")));
        d.setParam("CN", db::Value(col(f, "B CUENTA")));
        d.setParam("CP", db::Value(col(f, "CODIGO POSTAL")));
        d.setParam("ID", entero(id));
        if (idDatos)
            d.setParam("OLD", entero(idDatos));
        d.execute();
    });
    ++r_.CuentasAuxiliares;
}

std::vector<CuentaZevudo> ImportacionVisualConta::LeerFicheroZevudo(
    const std::filesystem::path& fichero) {
    std::error_code ec;
    // Each line is checked while reading. The first bad line throws, so no account is returned
    // from a partly bad file.
    if (!std::filesystem::is_regular_file(fichero, ec))
        throw ErrorOrigenImportacion("No existe el fichero de cuentas " + fichero.string() + ".");
    std::vector<CuentaZevudo> cuentas;
    try {
        readers::LectorAnchoFijo lector(fichero);
        readers::LineaAnchoFijo l;
        while (lector.Siguiente(l)) {
            const std::string donde = "El fichero de cuentas " + fichero.filename().string() +
                                      ", línea " + std::to_string(l.linea);
            if (l.ancho() < 132)
                throw ErrorOrigenImportacion(donde + ", tiene " + std::to_string(l.ancho()) +
                                             " caracteres; el saldo ocupa hasta el 132.");
            CuentaZevudo c;
            std::string codigo;
            // The code keeps the non-space characters of Campo(2, 10), upper-cased.
            for (char ch : l.Campo(2, 10))
                if (ch != ' ')
                    codigo += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            long long n = 0;
            const auto [p, err] = std::from_chars(codigo.data(), codigo.data() + codigo.size(), n);
            // Lines whose code is not exactly nine digits are skipped without error. For a kept
            // line, "000430012" becomes "430012".
            if (codigo.size() != 9 || err != std::errc() || p != codigo.data() + codigo.size())
                continue;
            c.Codigo = std::to_string(n);
            QString nombre = QString::fromStdString(l.Campo(11, 36)).toUpper().simplified();
            // Two characters of the name are replaced with others before it is stored.
            nombre.replace(QChar(0x00A5), QChar(0x00D1)).replace(QChar(0x00A6), QChar(0x00AA));
            c.Nombre = nombre.toStdString();
            std::string saldo;
            // Commas are dropped, so "1,234.50-" reads as -1234.5.
            for (char ch : l.Campo(113, 132))
                if (ch != ',')
                    saldo += ch;
            if (!leerNumero(saldo, c.Saldo))
                throw ErrorOrigenImportacion(donde + ": el saldo \"" + l.Campo(113, 132) +
                                             "\" no es un número.");
            cuentas.push_back(std::move(c));
        }
    } catch (const readers::ErrorAnchoFijo& e) {
        // Reader errors are rethrown as the one error type TraspasoVizorivi catches.
        throw ErrorOrigenImportacion(e.what());
    }
    return cuentas;
}

ResultadoVisualConta ImportacionVisualConta::TraspasoVizorivi(
    const std::filesystem::path& fichero) {
    r_ = {};
    lotes_.Reiniciar();
    std::vector<CuentaZevudo> cuentas;
    try {
        // The whole file is read and checked before any row is written; a bad file leaves the
        // database untouched.
        cuentas = LeerFicheroZevudo(fichero);
    } catch (const ErrorOrigenImportacion& e) {
        return Fallo(e.what());
    }
    avance_.iniciar("PREPARANDO FICHERO DE CUENTAS", static_cast<int>(cuentas.size()));
    try {
        for (const auto& c : cuentas) {
            if (lotes_.Parar())
                break;
            avance_.texto("Cuenta:  " + c.Codigo + " - " + c.Nombre);
            avance_.paso();
            // Each account gets its own savepoint; it is counted even when set aside.
            lotes_.Registro([&] { InsertarZevudo(c); });
            ++r_.CuentasAuxiliares;
        }
        lotes_.Confirmar();
    } catch (const std::exception& e) {
        return Fallo(ConfirmarTrasError(e.what(), [&] { lotes_.Confirmar(); }));
    }
    avance_.terminar();
    r_.Rechazados = lotes_.Apartados();
    if (r_.Rechazados > 0)
        ui_.mensaje(lotes_.AvisoApartados());
    if (lotes_.Detenido()) {
        r_.Detenido = true;
        ui_.mensaje(
            "Proceso detenido por el usuario: se ha guardado lo importado hasta ese momento.");
        return r_;
    }
    r_.Terminado = true;
    ui_.mensaje("¡¡¡ Proceso Terminado !!!");
    return r_;
}

void ImportacionVisualConta::InsertarZevudo(const CuentaZevudo& c) {
    db::Statement& buscar = lotes_.Sentencia(
        "SELECT IDCUENTASAUXILIARES_CTA FROM CUENTASAUXILIARES WHERE CODIGO_CTA = :C");
    buscar.setParam("C", db::Value(c.Codigo));
    buscar.openCursor();
    const std::int64_t id = buscar.fetch() ? buscar.value(0u).asInt() : 0;
    buscar.closeCursor();
    // The sign picks the side. A negative balance goes to the credit columns, anything else to
    // debit. Saldo -150 gives ID 0, IH 150, SD 0, SH 150. The same amount is written as both the
    // opening and the prior-year balance. No DATOSAUXILIARES row is written here.
    const double importe = Redondear2(std::fabs(c.Saldo));
    const bool acreedor = c.Saldo < 0;
    db::Statement& s = lotes_.Sentencia(id ? kActualizarCuenta : kInsertarCuenta);
    s.setParam("C", db::Value(c.Codigo));
    s.setParam("N", db::Value(c.Nombre));
    s.setParam("ID", db::Value(acreedor ? 0.0 : importe));
    s.setParam("IH", db::Value(acreedor ? importe : 0.0));
    s.setParam("SD", db::Value(acreedor ? 0.0 : importe));
    s.setParam("SH", db::Value(acreedor ? importe : 0.0));
    if (id)
        s.setParam("OLD", entero(id));
    s.execute();
}

}  // namespace ledra
