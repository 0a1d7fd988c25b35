/*
 * Imports one EuroWin company into the accounting database, reading either a folder of Visual
 * FoxPro tables listed by gestion.dbc or an ODBC data source, both of which return rows as maps of
 * upper-case column name to text. Ejecutar first reads every needed table into Datos, keeping only
 * the chosen company's journal and VAT rows and sorting them, and returns before any write if a
 * read fails. It then writes accounts, journal lines, the output and input VAT books, and opening
 * and closing balances, in that order, and finishes with two stored procedures. Every write goes
 * through lotes_, which hands out statements by SQL text, runs each row through Registro, reports
 * a stop through Parar and commits through Confirmar. The order matters because the VAT books look
 * up the journal lines written just before them, and the balances update accounts by code.
 */
#include "admin/imports/others/programas/importacion_eurowin.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "admin/data/conexion_contabilidad.h"
#include "components/avance_proceso.h"
#include "components/interaccion.h"
#include "platform/db/statement.h"
#include "platform/readers/dbase/dbase_table.h"
#include "platform/readers/odbc/fuente_odbc.h"

namespace ledra {

namespace {

// Wraps a 64-bit value as long long, so ids and entry numbers bind as integer parameters.
db::Value entero(std::int64_t v) {
    return db::Value(static_cast<long long>(v));
}

// Upper-cases byte by byte. The cast to unsigned char keeps bytes above 0x7F from reaching
// std::toupper as negative values, which it does not accept.
std::string mayusculas(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// A column the row lacks reads as the shared static empty string, so callers never need to check
// for absence. The reference stays valid only while the row does.
const std::string& col(const FilaEurowin& f, const char* nombre) {
    static const std::string vacio;
    auto it = f.find(nombre);
    return it == f.end() ? vacio : it->second;
}

// std::from_chars accepts neither leading spaces nor a '+', so both are skipped first. Parsing
// stops at the first character it cannot use, and v stays 0 when nothing parses: " +12.5" gives
// 12.5, "12,5" gives 12 and "abc" gives 0.
double numero(const std::string& s) {
    double v = 0;
    const char* p = s.data();
    const char* fin = s.data() + s.size();
    while (p < fin && *p == ' ')
        ++p;
    if (p < fin && *p == '+')
        ++p;
    std::from_chars(p, fin, v);
    return v;
}

// A logical read as text: false for "F", "Falso", "0" and empty.
bool verdadero(const std::string& s) {
    // "f" and ".F." also read false; any other non-empty text, such as "N", reads true.
    return !(s.empty() || s == "F" || s == "Falso" || s == "0" || s == "f" || s == ".F.");
}

// Text shorter than 10 characters gives a null value. Otherwise year, month and day are taken from
// the fixed positions of yyyy-mm-dd, and atoi turns non-digits into 0.
db::Value fecha(const std::string& s) {
    if (s.size() < 10)
        return db::Value();
    db::DateTime t;
    t.year = std::atoi(s.substr(0, 4).c_str());
    t.month = std::atoi(s.substr(5, 2).c_str());
    t.day = std::atoi(s.substr(8, 2).c_str());
    return db::Value(t);
}

// Keeps the first n characters of UTF-8 text by stepping over whole sequences, sized by their lead
// byte: below 0x80 one byte, below 0xE0 two, below 0xF0 three, otherwise four. For "Ñu" with n 1,
// the lead byte 0xC3 gives i = 2, so both bytes of Ñ are kept. min guards against a sequence cut
// short at the end.
std::string primeros(const std::string& s, std::size_t n) {
    std::size_t i = 0;
    for (std::size_t c = 0; i < s.size() && c < n; ++c) {
        const auto b = static_cast<unsigned char>(s[i]);
        i += b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    }
    return s.substr(0, std::min(i, s.size()));
}

// The columns each read insists on, checked by Leer before anything is written. kTerceros serves
// both CLIENTES and PROVEED.
const std::vector<std::string> kCuentas = {"CODIGO", "NOMBRE"};
const std::vector<std::string> kTerceros = {"CODIGO",    "CONTRAPAR", "RECARGO",
                                            "CIF",       "NOMBRE",    "DIRECCION",
                                            "POBLACION", "PROVINCIA", "CODPOST"};
const std::vector<std::string> kAsientos = {"EMPRESA", "NUMERO",  "LINEA",      "TIPO",
                                            "FECHA",   "CUENTA",  "DEFINICION", "DEBE",
                                            "HABER",   "FACTURA", "ASI"};
const std::vector<std::string> kIva = {"EMPRESA", "ASI",      "NUMFRA",     "CUENTA",
                                       "FECHA",   "TIPO_IVA", "PORCEN_IVA", "PORCEN_REC",
                                       "BIMPO",   "IVA",      "RECARGO",    "COMUNITARI"};

// Finds an invoice's journal line by account, document and transfer file. The LEFT JOIN returns a
// null VAT book id when the line has no VAT book record yet.
const char* const kLineaDeFactura =
    "SELECT IDDIARIO_DIA, NUMASIENTOREORDENADO_DIA, IDLIBROIVA_LIVA, LINEA_DIA FROM DIARIO "
    "LEFT OUTER JOIN LIBROIVA ON (IDDIARIO_DIA = ID_DIARIO_LIVA) WHERE (CUENTA_DIA = "
    ":PARCUENTA) AND (DOCUMENTO_DIA = :PARDOCUMENTO) AND (FICHEROTRASPASO_DIA = :PARASI)";
// Creates an account with a generated id and all four balances at zero, and returns the id so its
// third-party data can point to it.
const char* const kInsertarCuenta =
    "INSERT INTO CUENTASAUXILIARES (IDCUENTASAUXILIARES_CTA, CODIGO_CTA, NOMBRE_CTA, "
    "CUENTACONTRAPARTIDA_CTA, RECARGOSN_CTA, INICIALDEBE_CTA, INICIALHABER_CTA, "
    "CIERREDEBE_CTA, CIERREHABER_CTA) VALUES (GEN_ID(GENIDCUENTASAUXILIARES, 1), :C, :N, "
    ":X, :R, 0, 0, 0, 0) RETURNING IDCUENTASAUXILIARES_CTA";
// Stores the third-party data of an account, linked to it through :ID.
const char* const kInsertarDatos =
    "INSERT INTO DATOSAUXILIARES (IDDATOSAUXILIARES_DAT, NIF_DAT, NOMBRE_DAT, "
    "DOMICILIO_VIAPUBLICA_DAT, POBLACION_DAT, PROVINCIA_DAT, CODIGOPOSTAL_DAT, "
    "ID_CUENTASAUXILIARES_DAT) VALUES (GEN_ID(GENIDDATOSAUXILIARES, 1), :NIF, :N, :D, :P, "
    ":PR, :CP, :ID)";

}  // namespace

// The folder is scanned without regard to case. With an error_code, a folder that cannot be opened
// yields no entries, so it ends in the same "no gestion.dbc" error as a missing file.
FuenteEurowinDbc::FuenteEurowinDbc(std::filesystem::path carpeta) : carpeta_(std::move(carpeta)) {
    std::filesystem::path dbc;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(carpeta_, ec))
        if (mayusculas(e.path().filename().string()) == "GESTION.DBC")
            dbc = e.path();
    if (dbc.empty())
        throw ErrorOrigenImportacion(
            "La Ruta introducida no es correcta: no existe gestion.dbc en " + carpeta_.string() +
            ".");
    // The container is itself a dBASE table. Only its rows of type "Table" are kept, upper-cased,
    // so Leer can match table names case-insensitively.
    try {
        readers::DbfTable t(dbc);
        const int tipo = t.fieldIndex("OBJECTTYPE");
        const int nombre = t.fieldIndex("OBJECTNAME");
        if (tipo < 0 || nombre < 0)
            throw ErrorOrigenImportacion(dbc.string() +
                                         " no es un contenedor de base de datos de Visual FoxPro.");
        while (t.next())
            if (readers::dbfText(t.value(tipo)) == "Table")
                tablas_.push_back(mayusculas(readers::dbfText(t.value(nombre))));
    } catch (const readers::DbfError& e) {
        throw ErrorOrigenImportacion(e.what());
    }
}

// Checks the table against the container's list first, then looks for <NAME>.DBF in any letter
// case, then checks the requested columns before reading a single record.
std::vector<FilaEurowin> FuenteEurowinDbc::Leer(const std::string& tabla,
                                                const std::vector<std::string>& columnas) {
    const std::string nombre = mayusculas(tabla);
    if (std::find(tablas_.begin(), tablas_.end(), nombre) == tablas_.end())
        throw ErrorOrigenImportacion("La base de datos gestion.dbc no tiene la tabla " + tabla +
                                     ".");
    std::filesystem::path fichero;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(carpeta_, ec))
        if (mayusculas(e.path().filename().string()) == nombre + ".DBF")
            fichero = e.path();
    if (fichero.empty())
        throw ErrorOrigenImportacion("No existe el fichero de la tabla " + tabla + " en " +
                                     carpeta_.string() + ".");
    std::vector<FilaEurowin> filas;
    try {
        readers::DbfTable t(fichero);
        // Builds a comma-separated list of every missing column, so one error names all of them.
        // For example, missing CIF and NOMBRE gives "las columnas CIF, NOMBRE"; one missing column
        // gives "la columna".
        std::string faltan;
        for (const auto& c : columnas)
            if (t.fieldIndex(c) < 0)
                faltan += (faltan.empty() ? "" : ", ") + c;
        if (!faltan.empty())
            throw ErrorOrigenImportacion(
                "La tabla " + tabla + " no tiene " +
                (faltan.find(',') == std::string::npos ? "la columna " : "las columnas ") + faltan +
                ".");
        while (t.next()) {
            FilaEurowin f;
            // Every non-system field goes into the row under its upper-case name, not only the
            // requested columns.
            for (std::size_t i = 0; i < t.fields().size(); ++i)
                if (!t.fields()[i].system)
                    f[mayusculas(t.fields()[i].name)] =
                        readers::dbfText(t.value(static_cast<int>(i)));
            filas.push_back(std::move(f));
        }
    } catch (const readers::DbfError& e) {
        throw ErrorOrigenImportacion(e.what());
    }
    return filas;
}

// Connection errors become ErrorOrigenImportacion, just like reader errors from the folder source.
FuenteEurowinOdbc::FuenteEurowinOdbc(const std::string& dsn, const std::string& usuario,
                                     const std::string& clave) {
    try {
        odbc_ = std::make_unique<readers::FuenteOdbc>(dsn, usuario, clave);
    } catch (const readers::OdbcError& e) {
        throw ErrorOrigenImportacion(e.what());
    }
}

FuenteEurowinOdbc::~FuenteEurowinOdbc() = default;

// The ODBC reader does the table and column checks; only its error type is translated here.
std::vector<FilaEurowin> FuenteEurowinOdbc::Leer(const std::string& tabla,
                                                 const std::vector<std::string>& columnas) {
    try {
        return odbc_->Leer(tabla, columnas);
    } catch (const readers::OdbcError& e) {
        throw ErrorOrigenImportacion(e.what());
    }
}

// The source's rows, read and checked before anything is written.
struct ImportacionEurowin::Datos {
    // cuentas, clientes and proveed hold the whole table, while asientos, ivareper and ivasopor
    // hold only the chosen company's rows, already sorted.
    std::vector<FilaEurowin> cuentas, clientes, proveed, asientos, ivareper, ivasopor;
};

ImportacionEurowin::ImportacionEurowin(ConexionContabilidad& conexion, Interaccion& ui,
                                       AvanceProceso& avance)
    : conexion_(conexion), ui_(ui), avance_(avance) {}

ImportacionEurowin::~ImportacionEurowin() = default;

// Lists the companies in source order, for the caller to choose the CodigoEmpresa option.
std::vector<std::pair<std::string, std::string>> ImportacionEurowin::Empresas(
    FuenteEurowin& fuente) {
    std::vector<std::pair<std::string, std::string>> r;
    for (const auto& f : fuente.Leer("empresa", {"CODIGO", "NOMBRE"}))
        r.emplace_back(col(f, "CODIGO"), col(f, "NOMBRE"));
    return r;
}

ResultadoEurowin ImportacionEurowin::Ejecutar(FuenteEurowin& fuente,
                                              const OpcionesEurowin& opciones) {
    // Clears the previous run's result, batches and regularization entry, so one instance can run
    // several imports.
    r_ = {};
    o_ = opciones;
    lotes_.Reiniciar();
    asientoRegularizacion_ = 0;
    // Without a journal type and a company nothing is read; the returned result has neither
    // Terminado nor Error set.
    if (o_.IdTipoDiario <= 0 || o_.CodigoEmpresa.empty()) {
        ui_.Aviso("\t\nAviso",
                  "Debe de seleccionar el Diario en donde se introducirán los Asientos "
                  "Contables, la Empresa y la Ruta donde se encuentran las Bases de Datos.");
        return r_;
    }
    d_ = std::make_unique<Datos>();
    try {
        // Keeps only rows whose EMPRESA text equals the chosen code exactly, so "1" and "01" count
        // as different companies.
        auto deEmpresa = [&](std::vector<FilaEurowin> filas) {
            filas.erase(std::remove_if(filas.begin(), filas.end(),
                                       [&](const FilaEurowin& f) {
                                           return col(f, "EMPRESA") != o_.CodigoEmpresa;
                                       }),
                        filas.end());
            return filas;
        };
        if (o_.TraspasarCuentas) {
            d_->cuentas = fuente.Leer("Cuentas", kCuentas);
            d_->clientes = fuente.Leer("CLIENTES", kTerceros);
            d_->proveed = fuente.Leer("PROVEED", kTerceros);
        }
        if (o_.TraspasarDiario) {
            d_->asientos = deEmpresa(fuente.Leer("ASIENTOS", kAsientos));
            // Orders by NUMERO, then LINEA, compared as numbers, so entry 10 follows entry 9. The
            // sort keeps each entry's lines together, which the journal step needs to tell where
            // one entry ends, and stable_sort keeps source order for ties.
            std::stable_sort(
                d_->asientos.begin(), d_->asientos.end(),
                [](const FilaEurowin& a, const FilaEurowin& b) {
                    const double na = numero(col(a, "NUMERO")), nb = numero(col(b, "NUMERO"));
                    return na != nb ? na < nb : numero(col(a, "LINEA")) < numero(col(b, "LINEA"));
                });
            // Groups the VAT rows by ASI text, then by invoice number as a number, so rows of one
            // invoice arrive one after another and get consecutive base numbers.
            auto porFactura = [](const FilaEurowin& a, const FilaEurowin& b) {
                return col(a, "ASI") != col(b, "ASI")
                           ? col(a, "ASI") < col(b, "ASI")
                           : numero(col(a, "NUMFRA")) < numero(col(b, "NUMFRA"));
            };
            d_->ivareper = deEmpresa(fuente.Leer("IVAREPER", kIva));
            std::stable_sort(d_->ivareper.begin(), d_->ivareper.end(), porFactura);
            d_->ivasopor = deEmpresa(fuente.Leer("IVASOPOR", kIva));
            std::stable_sort(d_->ivasopor.begin(), d_->ivasopor.end(), porFactura);
        }
    } catch (const ErrorOrigenImportacion& e) {
        r_.Error = e.what();
        ui_.mensaje(
            "Error al intentar realizar la conexión, asegurese de que el directorio es el "
            "correcto.\n" +
            r_.Error);
        return r_;
    }
    try {
        if (o_.TraspasarCuentas) {
            // The predefined records are removed through the ContaPlus import before the EuroWin
            // accounts are loaded.
            ImportacionContaPlus predefinidos(conexion_, ui_, avance_);
            predefinidos.EliminarPredefinidos();
            CargarSubCuentas();
        }
        // Each step runs only while no stop is pending. The journal comes before both VAT books
        // because they look up its lines, and the balances come last.
        if (o_.TraspasarDiario && !lotes_.Parar()) {
            IniciarProcesoDiario();
            if (!lotes_.Parar())
                InsertarApunteLibroIva(d_->ivareper, "R");
            if (!lotes_.Parar())
                InsertarApunteLibroIva(d_->ivasopor, "S");
            if (!lotes_.Parar())
                Saldos("1", "INICIALDEBE_CTA", "INICIALHABER_CTA", true);
            if (!lotes_.Parar())
                Saldos("3", "CIERREDEBE_CTA", "CIERREHABER_CTA", false);
        }
        // After a stop, everything done so far is committed and the result is marked Detenido; the
        // regularization adjustment and both procedures are skipped.
        if (lotes_.Detenido()) {
            lotes_.Confirmar();
            avance_.terminar();
            AvisarApartados();
            r_.Detenido = true;
            ui_.mensaje(
                "Proceso detenido por el usuario: se ha guardado lo importado hasta ese momento.");
            return r_;
        }
        if (o_.TraspasarDiario) {
            // Holds the number of the last type "2" line written; 0 means there was none to
            // adjust.
            if (asientoRegularizacion_ > 0) {
                ImportacionContaPlus reg(conexion_, ui_, avance_);
                reg.AjustarAsientRegularizacion(static_cast<int>(asientoRegularizacion_));
            }
            // With Version80, a failed balance recalculation rolls the transaction back and the
            // import goes on. Otherwise the error reaches the outer catch.
            try {
                db::executeSql(conexion_.BD(), conexion_.Transaccion(),
                               "EXECUTE PROCEDURE PRRECALCULARSALDOSCTAS");
                lotes_.Confirmar();
            } catch (const std::exception&) {
                if (!o_.Version80)
                    throw;
                conexion_.Transaccion().rollback();
            }
        }
        // Commits before updating the company counters, then commits again once they are updated.
        lotes_.Confirmar();
        db::executeSql(conexion_.BD(), conexion_.Transaccion(),
                       "EXECUTE PROCEDURE PRACTUALIZARCONTADORESEMPRESA");
        lotes_.Confirmar();
    } catch (const std::exception& e) {
        // The error text, together with a callback that commits the batches, goes to
        // ConfirmarTrasError, and its return value becomes the reported error.
        r_.Error = ConfirmarTrasError(e.what(), [&] { lotes_.Confirmar(); });
        avance_.terminar();
        ui_.mensaje(r_.Error);
        return r_;
    }
    avance_.terminar();
    AvisarApartados();
    r_.Terminado = true;
    ui_.mensaje("¡¡  PROCESO TERMINADO  !!");
    return r_;
}

// Reports the number of rows lotes_ set aside, and shows its notice only when there are some.
void ImportacionEurowin::AvisarApartados() {
    r_.Rechazados = lotes_.Apartados();
    if (r_.Rechazados > 0)
        ui_.mensaje(lotes_.AvisoApartados());
}

// Indexes clients and providers by CODIGO; on duplicate codes emplace keeps the first row. The
// pointers stay valid because d_ is not changed while the accounts load.
void ImportacionEurowin::CargarSubCuentas() {
    avance_.iniciar("PREPARANDO FICHERO CUENTAS", static_cast<int>(d_->cuentas.size()));
    std::map<std::string, const FilaEurowin*> clientes, proveed;
    for (const auto& f : d_->clientes)
        clientes.emplace(col(f, "CODIGO"), &f);
    for (const auto& f : d_->proveed)
        proveed.emplace(col(f, "CODIGO"), &f);
    bool primera = true;
    for (const auto& f : d_->cuentas) {
        if (lotes_.Parar())
            break;
        const std::string codigo = col(f, "CODIGO");
        // The first account's code length sets the company's account digit count: "43000001" gives
        // 8. If that first code is empty, no update is made and no later account is tried.
        if (primera) {
            primera = false;
            if (!codigo.empty())
                db::executeSql(
                    conexion_.BD(), conexion_.Transaccion(),
                    "UPDATE EMPRESAS SET NUMERODIGITOSCTA__EMP = " + std::to_string(codigo.size()));
        }
        avance_.texto("Cuenta:  " + codigo + " - " + col(f, "NOMBRE"));
        ++r_.Cuentas;
        avance_.paso();
        // Cuentas is incremented before Registro, so it counts every account handed to it.
        lotes_.Registro([&] { CargarCuenta(f, codigo, clientes, proveed); });
    }
    lotes_.Confirmar();
    avance_.texto("¡¡ PROCESO TERMINADO !!");
}

void ImportacionEurowin::CargarCuenta(const FilaEurowin& f, const std::string& codigo,
                                      const std::map<std::string, const FilaEurowin*>& clientes,
                                      const std::map<std::string, const FilaEurowin*>& proveed) {
    // All three statements are fetched by their SQL text before use, so each is named only once
    // per row.
    db::Statement& existe =
        lotes_.Sentencia("SELECT COUNT(*) FROM CUENTASAUXILIARES WHERE CODIGO_CTA = :C");
    db::Statement& cuenta = lotes_.Sentencia(kInsertarCuenta);
    db::Statement& datos = lotes_.Sentencia(kInsertarDatos);
    existe.setParam("C", db::Value(codigo));
    existe.openCursor();
    existe.fetch();
    const bool hay = existe.value(0u).asInt() > 0;
    existe.closeCursor();
    // An account whose code already exists is left untouched, along with its data.
    if (hay)
        return;
    // Codes starting with "43" are looked up among clients, all others among providers. A code
    // with no match uses an empty row, which gives an empty contra account, no surcharge and no
    // third-party data.
    const auto& mapa = codigo.rfind("43", 0) == 0 ? clientes : proveed;
    auto it = mapa.find(codigo);
    const FilaEurowin vacia;
    const FilaEurowin& t = it == mapa.end() ? vacia : *it->second;
    cuenta.setParam("C", db::Value(codigo));
    cuenta.setParam("N", db::Value(col(f, "NOMBRE")));
    cuenta.setParam("X", db::Value(col(t, "CONTRAPAR")));
    cuenta.setParam("R", db::Value(verdadero(col(t, "RECARGO")) ? 1 : 0));
    cuenta.execute();
    const std::int64_t id = cuenta.output(0u).asInt();
    // Third-party data is written only when a CIF is present. Name and address are cut to 50
    // characters and province to 25.
    if (!col(t, "CIF").empty()) {
        datos.setParam("NIF", db::Value(col(t, "CIF")));
        datos.setParam("N", db::Value(primeros(col(t, "NOMBRE"), 50)));
        datos.setParam("D", db::Value(primeros(col(t, "DIRECCION"), 50)));
        datos.setParam("P", db::Value(col(t, "POBLACION")));
        datos.setParam("PR", db::Value(primeros(col(t, "PROVINCIA"), 25)));
        datos.setParam("CP", db::Value(col(t, "CODPOST")));
        datos.setParam("ID", entero(id));
        datos.execute();
    }
}

// Writes journal lines of TIPO "0" and "2" only. Each change of NUMERO starts a new entry,
// numbered from the source unless DIARIO already uses that number, in which case it gets one more
// than the current maximum: source entry 15 already taken, with a maximum of 40, becomes 41.
void ImportacionEurowin::IniciarProcesoDiario() {
    avance_.iniciar("PREPARANDO FICHERO DE DIARIO", static_cast<int>(d_->asientos.size()));
    db::Statement& existe = lotes_.Sentencia(
        "SELECT COUNT(*) AS EXISTE FROM DIARIO WHERE (TIPOX_DIA = 0) AND "
        "(NUMASIENTOREORDENADO_DIA = :PARASIENTO)");
    db::Statement& maximo = lotes_.Sentencia(
        "SELECT COALESCE(MAX(NUMASIENTOREORDENADO_DIA), 0) + 1 FROM DIARIO WHERE TIPOX_DIA = 0");
    db::Statement& s = lotes_.Sentencia(
        "INSERT INTO DIARIO (IDDIARIO_DIA, ID_TIPODIARIO_DIA, NUMASIENTOORIGINAL_DIA, "
        "NUMASIENTOREORDENADO_DIA, LINEA_DIA, FECHAASIENTO_DIA, CUENTA_DIA, CONCEPTONOMBRE_DIA, "
        "DOCUMENTO_DIA, IMPORTEDEBE_DIA, IMPORTEHABER_DIA, DEBEHABER_DIA, PUNTEO_DIA, TIPOX_DIA, "
        "TIPOASIENTO_DIA, FICHEROTRASPASO_DIA, ID_USUARIOALTA_DIA, FECHAALTA_DIA) VALUES "
        "(GEN_ID(GENIDDIARIO, 1), :T, :N, :N, :L, :F, :C, :CON, :DOC, :D, :H, :DH, 0, 0, :TA, "
        ":ASI, :U, :ALTA)");
    std::string anterior;
    bool hayAnterior = false;
    int linea = 0;
    std::int64_t numAsiento = 0;
    for (const auto& f : d_->asientos) {
        const std::string tipo = col(f, "TIPO");
        if (tipo != "0" && tipo != "2")
            continue;
        // A stop takes effect between entries, never inside one.
        if ((!hayAnterior || col(f, "NUMERO") != anterior) && lotes_.Parar())
            break;
        avance_.texto("Asiento:  " + col(f, "NUMERO"));
        avance_.paso();
        const double debe = Redondear2(numero(col(f, "DEBE")));
        const double haber = Redondear2(numero(col(f, "HABER")));
        // A line with neither debit nor credit is dropped. If it is the first line of an entry,
        // the entry starts at its next non-zero line.
        if (debe == 0.0 && haber == 0.0)
            continue;
        if (!hayAnterior || col(f, "NUMERO") != anterior) {
            // Batches end between entries: a process killed midway leaves
            // whole entries only.
            lotes_.Asiento();
            hayAnterior = true;
            anterior = col(f, "NUMERO");
            linea = 1;
            // NUMERO is parsed as a number and truncated, so "15.0" becomes entry 15.
            numAsiento = static_cast<std::int64_t>(numero(anterior));
            existe.setParam("PARASIENTO", entero(numAsiento));
            existe.openCursor();
            existe.fetch();
            const bool usado = existe.value(0u).asInt() > 0;
            existe.closeCursor();
            if (usado) {
                maximo.openCursor();
                maximo.fetch();
                numAsiento = maximo.value(0u).asInt();
                maximo.closeCursor();
            }
        } else {
            // Line numbers count only the lines written, so dropped zero lines leave no gaps.
            ++linea;
        }
        // Version80 cuts the description to 50 characters; otherwise it is kept whole.
        const std::string concepto =
            o_.Version80 ? primeros(col(f, "DEFINICION"), 50) : col(f, "DEFINICION");
        s.setParam("T", db::Value(o_.IdTipoDiario));
        s.setParam("N", entero(numAsiento));
        s.setParam("L", db::Value(linea));
        s.setParam("F", fecha(col(f, "FECHA")));
        s.setParam("C", db::Value(col(f, "CUENTA")));
        s.setParam("CON", db::Value(concepto));
        s.setParam("DOC", db::Value(col(f, "FACTURA")));
        s.setParam("D", db::Value(debe));
        s.setParam("H", db::Value(haber));
        // "H" when there is any credit, otherwise "D"; type "2" lines get entry type 9.
        s.setParam("DH", db::Value(haber != 0.0 ? "H" : "D"));
        s.setParam("TA", db::Value(tipo == "2" ? 9 : 0));
        s.setParam("ASI", db::Value(primeros(col(f, "ASI"), 9)));
        s.setParam("U", db::Value(IDSYSDBA));
        s.setParam("ALTA", db::Value(db::DateTime::now()));
        // false leaves batch commits to lotes_.Asiento at entry starts, so a batch never splits an
        // entry.
        lotes_.Registro([&] { s.execute(); }, false);
        // Apuntes counts every line handed to Registro.
        if (tipo == "2")
            asientoRegularizacion_ = numAsiento;
        ++r_.Apuntes;
    }
    lotes_.Confirmar();
    avance_.texto("¡¡ PROCESO TERMINADO !!");
}

// Each book gets a fresh EstadoLibroIva, so base numbering and remembered accounts do not carry
// from the output book into the input book.
void ImportacionEurowin::InsertarApunteLibroIva(const std::vector<FilaEurowin>& filas,
                                                const std::string& tipo) {
    avance_.iniciar("TRASPASANDO LIBROIVA", static_cast<int>(filas.size()));
    EstadoLibroIva estado;
    for (const auto& f : filas) {
        if (lotes_.Parar())
            break;
        avance_.texto("Factura Nº..:  " + col(f, "NUMFRA"));
        avance_.paso();
        lotes_.Registro([&] { LibroIvaDeFila(f, tipo, estado); });
        (tipo == "R" ? r_.FacturasRepercutido : r_.FacturasSoportado)++;
    }
    lotes_.Confirmar();
}

// Handles one VAT row: finds its journal line, creates the VAT book record if that line has none,
// finds or creates the VAT type, adds the base, then links the journal entry. Rows that hit the
// same journal line in a row number their bases 1, 2, 3; a row with no journal line always gets
// base 1, and the -1 start makes the first row base 1.
void ImportacionEurowin::LibroIvaDeFila(const FilaEurowin& f, const std::string& tipo,
                                        EstadoLibroIva& e) {
    std::int64_t& lineaAnterior = e.lineaAnterior;
    int& numBase = e.numBase;
    std::string& cuentaIva = e.cuentaIva;
    std::string& contrapartida = e.contrapartida;
    db::Statement& linea = lotes_.Sentencia(kLineaDeFactura);
    linea.setParam("PARCUENTA", db::Value(col(f, "CUENTA")));
    linea.setParam("PARDOCUMENTO", db::Value(col(f, "NUMFRA")));
    linea.setParam("PARASI", db::Value(primeros(col(f, "ASI"), 9)));
    linea.openCursor();
    std::int64_t idDiario = 0, asiento = 0, idLibro = 0, lineaDia = 0;
    if (linea.fetch()) {
        idDiario = linea.value(0u).asInt();
        asiento = linea.value(1u).asInt();
        idLibro = linea.value(2u).isNull() ? 0 : linea.value(2u).asInt();
        lineaDia = linea.value(3u).asInt();
    }
    linea.closeCursor();
    numBase = (idDiario != 0 && idDiario == lineaAnterior) ? numBase + 1 : 1;
    lineaAnterior = idDiario;
    // Without Version80, "Falso" is also tested on its own before the general logical reading.
    const bool comunitaria =
        o_.Version80 ? (verdadero(col(f, "COMUNITARI")))
                     : col(f, "COMUNITARI") != "Falso" && verdadero(col(f, "COMUNITARI"));
    // The insert selects from RDB$DATABASE with LEFT JOINs, so the record is created even when
    // CUENTA matches no account (those columns stay null). ROWS 1 keeps a single row when an
    // account has several data rows, and the name falls back to the account's name when the data
    // name is empty or null.
    if (idLibro == 0) {
        const std::int64_t contador = lotes_.SiguienteContadorLibroIva();
        db::Statement& l = lotes_.Sentencia(
            "INSERT INTO LIBROIVA (IDLIBROIVA_LIVA, CONTADOR_LIVA, ID_CUENTAAUXILIAR_LIVA, "
            "NOMBRECUENTA_LIVA, RECARGOSN_LIVA, NIF_LIVA, NOMBRE_LIVA, "
            "DOMICILIO_VIAPUBLICA_LIVA, TELEFONO1_LIVA, CODIGOPOSTAL_LIVA, POBLACION_LIVA, "
            "PROVINCIA_LIVA, ID_DIARIO_LIVA, DEDUCIBLESN_LIVA, FECHAALTA_LIVA, "
            "ID_USUARIOALTA_LIVA, TIPOX_LIVA, SOPOR_REPER_LIVA, DEFINITIVO_LIVA, NUMERO_LIVA, "
            "FECHAFACTURA_LIVA, PERIODOLIQUIDACION_LIVA, MODELO347SN_LIVA, BLOQUEADOSN_LIVA, "
            "LEASING_SN_LIVA) SELECT GEN_ID(GENIDLIBROIVA, 1), :CONTADOR, "
            "C.IDCUENTASAUXILIARES_CTA, C.NOMBRE_CTA, C.RECARGOSN_CTA, D.NIF_DAT, "
            "COALESCE(NULLIF(D.NOMBRE_DAT, ''), C.NOMBRE_CTA), D.DOMICILIO_VIAPUBLICA_DAT, "
            "D.TELEFONO1_DAT, D.CODIGOPOSTAL_DAT, D.POBLACION_DAT, D.PROVINCIA_DAT, :DIARIO, "
            "1, "
            ":ALTA, :U, 0, :TIPO, 0, :NUMERO, :FECHA, 0, 1, 0, 0 FROM RDB$DATABASE LEFT JOIN "
            "CUENTASAUXILIARES C ON C.CODIGO_CTA = :CUENTA LEFT JOIN DATOSAUXILIARES D ON "
            "D.ID_CUENTASAUXILIARES_DAT = C.IDCUENTASAUXILIARES_CTA ROWS 1 "
            "RETURNING IDLIBROIVA_LIVA");
        l.setParam("CONTADOR", entero(contador));
        // A row with no journal line leaves its record unlinked: DIARIO is bound as null.
        l.setParam("DIARIO", idDiario > 0 ? entero(idDiario) : db::Value());
        l.setParam("ALTA", db::Value(db::DateTime::now()));
        l.setParam("U", db::Value(IDSYSDBA));
        l.setParam("TIPO", db::Value(tipo));
        l.setParam("NUMERO", db::Value(col(f, "NUMFRA")));
        l.setParam("FECHA", fecha(col(f, "FECHA")));
        l.setParam("CUENTA", db::Value(col(f, "CUENTA")));
        l.execute();
        idLibro = l.output(0u).asInt();
    }

    // The rounded percentage and the book letter pick the VAT type. Intra-community rows look only
    // among class 5 types.
    const double porcentaje = Redondear2(numero(col(f, "PORCEN_IVA")));
    db::Statement& buscar = lotes_.Sentencia(
        comunitaria ? "SELECT IDTABLAIVA_IVA FROM TABLAIVA WHERE (PORCENTAJEIVA_IVA = "
                      ":ParPorcentaje) AND (SOPOR_REPER_IVA = :ParTipo) AND (CLASEIVA_IVA = 5)"
                    : "SELECT IDTABLAIVA_IVA FROM TABLAIVA WHERE (PORCENTAJEIVA_IVA = "
                      ":ParPorcentaje) AND (SOPOR_REPER_IVA = :ParTipo)");
    buscar.setParam("ParPorcentaje", db::Value(porcentaje));
    buscar.setParam("ParTipo", db::Value(tipo));
    buscar.openCursor();
    std::int64_t idTipo = 0;
    const bool hay = buscar.fetch();
    if (hay)
        idTipo = buscar.value(0u).asInt();
    buscar.closeCursor();
    // Only a new type looks up accounts: the entry's first line starting with 477 for output or
    // 472 for input, and its first 6 or 7 line for the contra account, in LINEA_DIA order. When
    // the row has no journal line, the accounts found for an earlier row are reused.
    if (!hay) {
        // The VAT and contra accounts of the entry, looked up when a
        // type has to be created (later rows of existing types reuse them).
        if (idDiario != 0) {
            auto primeraCuenta = [&](const char* condicion) {
                db::Statement& q = lotes_.Sentencia(
                    std::string("SELECT FIRST 1 CUENTA_DIA FROM DIARIO WHERE "
                                "(NUMASIENTOREORDENADO_DIA = :ParNumAsiento) AND TIPOX_DIA = 0 "
                                "AND ") +
                    condicion + " ORDER BY LINEA_DIA");
                q.setParam("ParNumAsiento", entero(asiento));
                q.openCursor();
                std::string r = q.fetch() ? q.value(0u).asString() : std::string();
                q.closeCursor();
                return r;
            };
            cuentaIva = primeraCuenta(tipo == "R" ? "CUENTA_DIA STARTING WITH '477'"
                                                  : "CUENTA_DIA STARTING WITH '472'");
            contrapartida =
                primeraCuenta("(CUENTA_DIA STARTING WITH '7' OR CUENTA_DIA STARTING WITH '6')");
        }
        db::Statement& nuevo = lotes_.Sentencia(
            "INSERT INTO TABLAIVA (IDTABLAIVA_IVA, CODIGO_IVA, NOMBRE_IVA, SOPOR_REPER_IVA, "
            "PORCENTAJEIVA_IVA, PORCENTAJERECARGO_IVA, CUENTAIVA_IVA, CLASEIVA_IVA, "
            "OPERACIONIVA_IVA, DEDUCIBLESN_IVA, RECARGOSN_IVA, FECHAALTA_IVA) VALUES "
            "(GEN_ID(GENIDTABLAIVA, 1), :COD, :NOM, :TIPO, :P, :PR, :CTA, :CLASE, 'N', 1, 0, "
            ":ALTA) RETURNING IDTABLAIVA_IVA");
        // The code is the first two characters of TIPO_IVA, and the name repeats the percentage
        // text as given: "21.00" gives "IVA AL 21.00%".
        nuevo.setParam("COD", db::Value(primeros(col(f, "TIPO_IVA"), 2)));
        nuevo.setParam("NOM", db::Value("IVA AL " + col(f, "PORCEN_IVA") + "%"));
        nuevo.setParam("TIPO", db::Value(tipo));
        nuevo.setParam("P", db::Value(numero(col(f, "PORCEN_IVA"))));
        nuevo.setParam("PR", db::Value(numero(col(f, "PORCEN_REC"))));
        nuevo.setParam("CTA", db::Value(cuentaIva));
        nuevo.setParam("CLASE", db::Value(comunitaria ? 5 : 1));
        nuevo.setParam("ALTA", db::Value(db::DateTime::now()));
        nuevo.execute();
        idTipo = nuevo.output(0u).asInt();
    }

    // The base carries the accounts left in the state, which may come from an earlier row when the
    // type already existed. The surcharge flag is 1 only for a positive surcharge percentage.
    db::Statement& b = lotes_.Sentencia(
        "INSERT INTO BASESLIBROIVA (IDBASESLIBROIVA_BIVA, LINEA_BIVA, ID_LIBROIVA_BIVA, "
        "ID_TABLAIVA_BIVA, BASEIMPONIBLE_BIVA, PORCENTAJEIVA_BIVA, PORCENTAJERECARGO_BIVA, "
        "IMPORTEIVA_BIVA, IMPORTERECARGO_BIVA, CLASEIVA_BIVA, RECARGOSN_BIVA, "
        "CUENTAIVABASE_BIVA, CONTRAPARTIDA_BIVA, CUENTARECARGO_BIVA, INVERSIONSN_BIVA, "
        "DEDUCIBLESN_BIVA, FECHAALTA_BIVA, BLOQUEADOSN_BIVA) VALUES "
        "(GEN_ID(GENIDBASESLIBROIVA, 1), :L, :LIBRO, :TIPO, :B, :P, :PR, :I, :R, :CLASE, :RSN, "
        ":CTA, :CONTRA, '', 0, 1, :ALTA, 0)");
    const double recargo = numero(col(f, "PORCEN_REC"));
    b.setParam("L", db::Value(numBase));
    b.setParam("LIBRO", entero(idLibro));
    b.setParam("TIPO", entero(idTipo));
    b.setParam("B", db::Value(Redondear2(numero(col(f, "BIMPO")))));
    b.setParam("P", db::Value(porcentaje));
    b.setParam("PR", db::Value(Redondear2(recargo)));
    b.setParam("I", db::Value(Redondear2(numero(col(f, "IVA")))));
    b.setParam("R", db::Value(Redondear2(numero(col(f, "RECARGO")))));
    b.setParam("CLASE", db::Value(comunitaria ? 5 : 1));
    b.setParam("RSN", db::Value(recargo > 0 ? 1 : 0));
    b.setParam("CTA", db::Value(cuentaIva));
    b.setParam("CONTRA", db::Value(contrapartida));
    b.setParam("ALTA", db::Value(db::DateTime::now()));
    b.execute();

    // Marks the matched journal line as linked to a VAT document with its contra account, then
    // stamps that line's number as LINEAIVA_DIA on every line of the entry.
    if (idDiario != 0) {
        db::Statement& u = lotes_.Sentencia(
            "UPDATE DIARIO SET DOCUMENTOENLAZADO_DIA = 'I', CUENTACONTRAPARTIDA_DIA = :X "
            "WHERE IDDIARIO_DIA = :ID");
        u.setParam("X", db::Value(contrapartida));
        u.setParam("ID", entero(idDiario));
        u.execute();
        db::Statement& v = lotes_.Sentencia(
            "UPDATE DIARIO SET LINEAIVA_DIA = :LINEAIVA_DIA WHERE (NUMASIENTOREORDENADO_DIA = "
            ":NUMASIENTOREORDENADO) AND TIPOX_DIA = 0");
        v.setParam("LINEAIVA_DIA", entero(lineaDia));
        v.setParam("NUMASIENTOREORDENADO", entero(asiento));
        v.execute();
    }
}

// Zeroes the target columns for all accounts, then adds each non-zero line of the given TIPO to
// its account by code. The additions accumulate: lines of 100 and 50 debit on one account leave
// 150. The column names come from the caller's constants and are built into the SQL.
void ImportacionEurowin::Saldos(const std::string& tipo, const char* debe, const char* haber,
                                bool todas) {
    db::executeSql(conexion_.BD(), conexion_.Transaccion(),
                   todas ? "UPDATE CUENTASAUXILIARES SET INICIALDEBE_CTA = 0, INICIALHABER_CTA = "
                           "0, SALDONMENOS1DEBE_CTA = 0, SALDONMENOS1HABER_CTA = 0"
                         : "UPDATE CUENTASAUXILIARES SET CIERREDEBE_CTA = 0, CIERREHABER_CTA = 0");
    db::Statement& u = lotes_.Sentencia(std::string("UPDATE CUENTASAUXILIARES SET ") + debe +
                                        " = " + debe + " + :D, " + haber + " = " + haber +
                                        " + :H WHERE (CODIGO_CTA = :CODIGO_CTA)");
    for (const auto& f : d_->asientos) {
        if (lotes_.Parar())
            break;
        if (col(f, "TIPO") != tipo)
            continue;
        const double d = Redondear2(numero(col(f, "DEBE")));
        const double h = Redondear2(numero(col(f, "HABER")));
        if (d == 0.0 && h == 0.0)
            continue;
        u.setParam("D", db::Value(d));
        u.setParam("H", db::Value(h));
        u.setParam("CODIGO_CTA", db::Value(col(f, "CUENTA")));
        // Lines whose code matches no account update no row.
        lotes_.Registro([&] { u.execute(); });
    }
    lotes_.Confirmar();
}

}  // namespace ledra
