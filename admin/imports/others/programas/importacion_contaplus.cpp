/*
 * Imports a ContaPlus set of dBase tables (the journal and the subaccount list) into the
 * accounting database. Ejecutar(opciones) checks the journal type, opens the tables and finds
 * their columns, asks before adding to a year with foreign entries, then clears the predefined
 * entries and subaccounts. It loads subaccounts, then journal lines with their VAT-book records,
 * then the optional opening, closing and regularisation entries, then reconciles VAT and
 * recalculates balances. Most writes go through lotes_, which supplies the statements, groups rows
 * into batches committed between entries, sets bad rows aside and reports a stop. resultado_
 * counts what happened and is what the call returns.
 */
#include "admin/imports/others/programas/importacion_contaplus.h"

#include <cmath>
#include <vector>

#include "admin/data/conexion_contabilidad.h"
#include "components/avance_proceso.h"
#include "components/interaccion.h"
#include "platform/db/statement.h"
#include "platform/readers/dbase/dbase_table.h"

namespace ledra {

namespace {

using readers::DbfTable;

// Binds a 64-bit id or count through db::Value's long long constructor.
db::Value entero(std::int64_t v) {
    return db::Value(static_cast<long long>(v));
}

bool empiezaPor(const std::string& s, const char* prefijo) {
    // rfind from position 0 can only match at the start, so this is a prefix test:
    // empiezaPor("4770001", "477") is true, and an empty prefix always matches.
    return s.rfind(prefijo, 0) == 0;
}

// The first n characters of a UTF-8 text.
std::string primeros(const std::string& s, std::size_t n) {
    // The lead byte gives the length of each UTF-8 sequence: below 0x80 one byte, below 0xE0 two,
    // below 0xF0 three, otherwise four. With n 1, "ÑA" stops after the two bytes of Ñ, and min
    // keeps a sequence cut at the end inside the string.
    std::size_t i = 0;
    for (std::size_t c = 0; i < s.size() && c < n; ++c) {
        const auto b = static_cast<unsigned char>(s[i]);
        i += b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    }
    return s.substr(0, std::min(i, s.size()));
}

std::size_t caracteres(const std::string& s) {
    // Counts the bytes that are not continuation bytes (10xxxxxx), which is the number of UTF-8
    // characters: "Ñ1" has 3 bytes and 2 characters.
    std::size_t n = 0;
    for (unsigned char b : s)
        n += (b & 0xC0) != 0x80;
    return n;
}

db::Value fecha(const std::optional<readers::DbfDate>& d) {
    // A blank DBF date becomes a null parameter. Only year, month and day are set; the rest of the
    // DateTime keeps its defaults.
    if (!d)
        return db::Value();
    db::DateTime t;
    t.year = d->year;
    t.month = d->month;
    t.day = d->day;
    return db::Value(t);
}

// The names searched for in the journal table. Their order must match ColDiario, whose values
// index both this array and Origen::colDiario.
const char* const kColumnasDiario[] = {"ASIEN",     "FECHA",    "SUBCTA",    "CONTRA",   "CONCEPTO",
                                       "DOCUMENTO", "EURODEBE", "EUROHABER", "BASEEURO", "IVA",
                                       "RECEQUIV",  "SERIE",    "FACTURA",   "NOCONV"};
enum ColDiario {
    ASIEN,
    FECHA,
    SUBCTA,
    CONTRA,
    CONCEPTO,
    DOCUMENTO,
    EURODEBE,
    EUROHABER,
    BASEEURO,
    IVA,
    RECEQUIV,
    SERIE,
    FACTURA,
    NOCONV,
    // The number of journal columns (14), which sizes colDiario.
    kNumDiario
};
// Same pairing for the subaccount table: seven names whose order must match ColSubCta.
const char* const kColumnasSubCta[] = {"COD",       "TITULO",    "NIF",      "DOMICILIO",
                                       "POBLACION", "PROVINCIA", "CODPOSTAL"};
enum ColSubCta { COD, TITULO, NIF, DOMICILIO, POBLACION, PROVINCIA, CODPOSTAL, kNumSubCta };

// The id comes from GENIDDIARIO and is returned. The original and reordered entry numbers receive
// the same value, PUNTEO, TIPOX and TIPOASIENTO are 0, and each row is tagged 'CONTAPLUS', the
// mark DestinoAdmitido uses to recognise earlier runs.
const char* kInsertarDiario =
    "INSERT INTO DIARIO (IDDIARIO_DIA, ID_TIPODIARIO_DIA, NUMASIENTOORIGINAL_DIA, "
    "NUMASIENTOREORDENADO_DIA, LINEA_DIA, FECHAASIENTO_DIA, CUENTA_DIA, CUENTACONTRAPARTIDA_DIA, "
    "CONCEPTOCODIGO_DIA, CONCEPTONOMBRE_DIA, DOCUMENTO_DIA, IMPORTEDEBE_DIA, IMPORTEHABER_DIA, "
    "DEBEHABER_DIA, PUNTEO_DIA, SOPOR_REPER_DIA, DOCUMENTOENLAZADO_DIA, LINEAIVA_DIA, "
    "ID_USUARIOALTA_DIA, FECHAALTA_DIA, TIPOX_DIA, TIPOASIENTO_DIA, FICHEROTRASPASO_DIA) VALUES "
    "(GEN_ID(GENIDDIARIO, 1), :ID_TIPODIARIO_DIA, :NUMASIENTOORIGINAL_DIA, "
    ":NUMASIENTOREORDENADO_DIA, :LINEA_DIA, :FECHAASIENTO_DIA, :CUENTA_DIA, "
    ":CUENTACONTRAPARTIDA_DIA, :CONCEPTOCODIGO_DIA, :CONCEPTONOMBRE_DIA, :DOCUMENTO_DIA, "
    ":IMPORTEDEBE_DIA, :IMPORTEHABER_DIA, :DEBEHABER_DIA, 0, :SOPOR_REPER_DIA, "
    ":DOCUMENTOENLAZADO_DIA, :LINEAIVA_DIA, :ID_USUARIOALTA_DIA, :FECHAALTA_DIA, 0, 0, "
    "'CONTAPLUS') RETURNING IDDIARIO_DIA";

// Writes zero sums and totals and DEFINITIVO_LIVA 0; the amounts go into the base row added after
// it. ID_DIARIO_LIVA is null when no journal id is given.
const char* kInsertarLibroIva =
    "INSERT INTO LIBROIVA (IDLIBROIVA_LIVA, CONTADOR_LIVA, SUMBASEIMPONIBLE_LIVA, "
    "SUMIMPORTEIVA_LIVA, SUMIMPORTERECARGO_LIVA, TOTALFACTURA_LIVA, ID_CUENTAAUXILIAR_LIVA, "
    "NOMBRECUENTA_LIVA, RECARGOSN_LIVA, ID_DIARIO_LIVA, DEDUCIBLESN_LIVA, FECHAALTA_LIVA, "
    "ID_USUARIOALTA_LIVA, TIPOX_LIVA, SOPOR_REPER_LIVA, DEFINITIVO_LIVA, SERIE_LIVA, NUMERO_LIVA, "
    "FECHAFACTURA_LIVA, PERIODOLIQUIDACION_LIVA, MODELO347SN_LIVA, CONTRAPARTIDA_LIVA, "
    "BASERETENCION_LIVA, PORCENTAJERETENCION_LIVA, IMPORTERETENCION_LIVA, SUPLIDOS_LIVA, "
    "GASTOSADUANA_LIVA, BLOQUEADOSN_LIVA, LEASING_SN_LIVA) VALUES "
    "(GEN_ID(GENIDLIBROIVA, 1), :CONTADOR_LIVA, 0, 0, 0, 0, :ID_CUENTAAUXILIAR_LIVA, "
    ":NOMBRECUENTA_LIVA, :RECARGOSN_LIVA, :ID_DIARIO_LIVA, 1, :FECHAALTA_LIVA, "
    ":ID_USUARIOALTA_LIVA, 0, :SOPOR_REPER_LIVA, 0, :SERIE_LIVA, :NUMERO_LIVA, "
    ":FECHAFACTURA_LIVA, 0, 1, :CONTRAPARTIDA_LIVA, 0, 0, 0, 0, 0, 0, 0) "
    "RETURNING IDLIBROIVA_LIVA";

const char* kInsertarBase =
    "INSERT INTO BASESLIBROIVA (IDBASESLIBROIVA_BIVA, LINEA_BIVA, ID_LIBROIVA_BIVA, "
    "ID_TABLAIVA_BIVA, BASEIMPONIBLE_BIVA, PORCENTAJEIVA_BIVA, PORCENTAJERECARGO_BIVA, "
    "IMPORTEIVA_BIVA, IMPORTERECARGO_BIVA, CLASEIVA_BIVA, RECARGOSN_BIVA, CUENTAIVABASE_BIVA, "
    "CUENTARECARGO_BIVA, INVERSIONSN_BIVA, FECHAALTA_BIVA, DEDUCIBLESN_BIVA, BLOQUEADOSN_BIVA) "
    "VALUES (GEN_ID(GENIDBASESLIBROIVA, 1), 1, :ID_LIBROIVA_BIVA, :ID_TABLAIVA_BIVA, "
    ":BASEIMPONIBLE_BIVA, :PORCENTAJEIVA_BIVA, :PORCENTAJERECARGO_BIVA, :IMPORTEIVA_BIVA, "
    ":IMPORTERECARGO_BIVA, 1, :RECARGOSN_BIVA, :CUENTAIVABASE_BIVA, '', 0, :FECHAALTA_BIVA, 1, 0)";

// New VAT types are created with the fixed values shown; the code is a per-side counter kept in
// codIvaSopor_ and codIvaReper_.
const char* kInsertarTipoIva =
    "INSERT INTO TABLAIVA (IDTABLAIVA_IVA, CODIGO_IVA, NOMBRE_IVA, SOPOR_REPER_IVA, "
    "PORCENTAJEIVA_IVA, PORCENTAJERECARGO_IVA, CUENTAIVA_IVA, CLASEIVA_IVA, OPERACIONIVA_IVA, "
    "DEDUCIBLESN_IVA, RECARGOSN_IVA, FECHAALTA_IVA) VALUES (GEN_ID(GENIDTABLAIVA, 1), "
    ":CODIGO_IVA, 'NACIONAL', :SOPOR_REPER_IVA, :PORCENTAJEIVA_IVA, :PORCENTAJERECARGO_IVA, "
    ":CUENTAIVA_IVA, 1, 'N', 1, :RECARGOSN_IVA, :FECHAALTA_IVA) RETURNING IDTABLAIVA_IVA";

// Subaccounts start with zero opening and closing balances. The id is returned so that the holder
// data can be linked to it.
const char* kInsertarCuenta =
    "INSERT INTO CUENTASAUXILIARES (IDCUENTASAUXILIARES_CTA, CODIGO_CTA, NOMBRE_CTA, "
    "INICIALDEBE_CTA, INICIALHABER_CTA, CIERREDEBE_CTA, CIERREHABER_CTA) VALUES "
    "(GEN_ID(GENIDCUENTASAUXILIARES, 1), :CODIGO_CTA, :NOMBRE_CTA, 0, 0, 0, 0) "
    "RETURNING IDCUENTASAUXILIARES_CTA";

const char* kInsertarDatos =
    "INSERT INTO DATOSAUXILIARES (IDDATOSAUXILIARES_DAT, NIF_DAT, NOMBRE_DAT, "
    "DOMICILIO_VIAPUBLICA_DAT, POBLACION_DAT, PROVINCIA_DAT, CODIGOPOSTAL_DAT, "
    "ID_CUENTASAUXILIARES_DAT) VALUES (GEN_ID(GENIDDATOSAUXILIARES, 1), :NIF_DAT, :NOMBRE_DAT, "
    ":DOMICILIO_VIAPUBLICA_DAT, :POBLACION_DAT, :PROVINCIA_DAT, :CODIGOPOSTAL_DAT, "
    ":ID_CUENTASAUXILIARES_DAT)";

// The lines of one entry of series 0 that own a VAT-book record.
const char* kLineasIvaAsiento =
    "SELECT DISTINCT DIA.LINEA_DIA, DIA.IDDIARIO_DIA, DIA.CUENTA_DIA, "
    "DIA.CUENTACONTRAPARTIDA_DIA, DIA.LINEAIVA_DIA, DIA.DEBEHABER_DIA, LIVA.ID_DIARIO_LIVA, "
    "LIVA.IDLIBROIVA_LIVA, "
    "CAST(F_FIXEDPOINT(LIVA.TOTALFACTURA_LIVA, 2) AS DOUBLE PRECISION) AS TOTALFACTURA_LIVA "
    "FROM DIARIO DIA LEFT OUTER JOIN LIBROIVA LIVA ON (DIA.IDDIARIO_DIA = LIVA.ID_DIARIO_LIVA) "
    "WHERE (DIA.NUMASIENTOREORDENADO_DIA = :ParNumeroAsiento) AND (DIA.TIPOX_DIA = 0) "
    "AND (LIVA.ID_DIARIO_LIVA > 0) AND (DIA.DOCUMENTOENLAZADO_DIA = 'I') ORDER BY DIA.LINEA_DIA";

}  // namespace

// Splits the document into its non-digit and digit characters, each keeping its order: "A12B3"
// gives "AB/123", "0045" stays "0045", and an empty text stays empty.
std::string DocumentoContaPlus(const std::string& documento) {
    std::string serie, numero;
    for (char c : documento)
        (c >= '0' && c <= '9' ? numero : serie).push_back(c);
    return serie.empty() ? numero : serie + "/" + numero;
}

// Chooses the VAT side from account prefixes, and the first rule that matches wins. 477 against 43
// or 5 gives "R"; 472 against 40, 41 or 5 gives "S", and so does 477 against 40 or 41; anything
// else gives an empty side. For example, 4770000 against 4300001 gives "R".
std::string TipoIvaContaPlus(const std::string& subcta, const std::string& contra) {
    if (empiezaPor(subcta, "477") && (empiezaPor(contra, "43") || empiezaPor(contra, "5")))
        return "R";
    if (empiezaPor(subcta, "472") &&
        (empiezaPor(contra, "40") || empiezaPor(contra, "5") || empiezaPor(contra, "41")))
        return "S";
    if (empiezaPor(subcta, "477") && (empiezaPor(contra, "40") || empiezaPor(contra, "41")))
        return "S";
    return {};
}

// The two source tables and the positions of the columns read.
struct ImportacionContaPlus::Origen {
    // Either table is null when its file was not given. colDiario and colSubCta hold the field
    // positions that AbrirOrigen found.
    std::unique_ptr<DbfTable> diario;
    std::unique_ptr<DbfTable> subcuentas;
    int colDiario[kNumDiario] = {};
    int colSubCta[kNumSubCta] = {};

    // These read the current record, so the matching table must be open and positioned by next().
    std::string texto(DbfTable& t, int col) const { return std::string(t.text(col)); }
    double numero(DbfTable& t, int col) const { return t.number(col); }
    std::string D(int c) const { return texto(*diario, colDiario[c]); }
    double DN(int c) const { return numero(*diario, colDiario[c]); }
    std::string S(int c) const { return texto(*subcuentas, colSubCta[c]); }
};

ImportacionContaPlus::ImportacionContaPlus(ConexionContabilidad& conexion, Interaccion& ui,
                                           AvanceProceso& avance)
    : conexion_(conexion), ui_(ui), avance_(avance) {}

ImportacionContaPlus::~ImportacionContaPlus() = default;

void ImportacionContaPlus::Ejecutar(const std::string& sql) {
    // Runs an SQL text through a statement from lotes_, inside the current batch; it commits
    // nothing.
    lotes_.Sentencia(sql).execute();
}
void ImportacionContaPlus::AbrirOrigen(const OpcionesContaPlus& opciones) {
    auto o = std::make_unique<Origen>();
    // At least one of the two files is needed; a subaccounts-only or journal-only import is
    // accepted.
    if (opciones.FicheroDiario.empty() && opciones.FicheroSubCuentas.empty())
        throw ErrorOrigenImportacion(
            "No se ha indicado ni el fichero de Diario ni el de SubCuentas.");
    auto abrir = [](const std::filesystem::path& p, const char* que, const char* const* columnas,
                    int n, int* posiciones) {
        // The error_code overload keeps is_regular_file from throwing, so an unreadable path is
        // reported as a missing file.
        std::error_code ec;
        if (!std::filesystem::is_regular_file(p, ec))
            throw ErrorOrigenImportacion("No existe el fichero de " + std::string(que) + " " +
                                         p.string() + ".");
        std::unique_ptr<DbfTable> t;
        try {
            t = std::make_unique<DbfTable>(p);
        } catch (const readers::DbfError& e) {
            // Reader errors are rethrown as ErrorOrigenImportacion, so Ejecutar shows them as an
            // opening failure.
            throw ErrorOrigenImportacion(e.what());
        }
        std::string faltan;
        for (int i = 0; i < n; ++i) {
            posiciones[i] = t->fieldIndex(columnas[i]);
            if (posiciones[i] < 0)
                faltan += (faltan.empty() ? "" : ", ") + std::string(columnas[i]);
        }
        if (!faltan.empty())
            throw ErrorOrigenImportacion(
                "El fichero de " + std::string(que) + " " + p.filename().string() + " no tiene " +
                (faltan.find(',') == std::string::npos ? "la columna " : "las columnas ") + faltan +
                ".");
        return t;
    };
    if (!opciones.FicheroDiario.empty())
        o->diario =
            abrir(opciones.FicheroDiario, "Diario", kColumnasDiario, kNumDiario, o->colDiario);
    if (!opciones.FicheroSubCuentas.empty())
        o->subcuentas = abrir(opciones.FicheroSubCuentas, "SubCuentas", kColumnasSubCta, kNumSubCta,
                              o->colSubCta);
    // origen_ is replaced only after every requested table has opened, so a failure leaves the
    // previous source in place.
    origen_ = std::move(o);
    idTipoDiario_ = opciones.IdTipoDiario;
}

ResultadoContaPlus ImportacionContaPlus::Ejecutar(const OpcionesContaPlus& opciones) {
    // Results and batch state are reset on each call, so the same object can run again.
    resultado_ = {};
    lotes_.Reiniciar();
    // Without a journal type nothing is opened or changed, and the reset result is returned.
    if (opciones.IdTipoDiario <= 0) {
        ui_.Aviso("Aviso",
                  "\t\nDebe de seleccionar el Diario en donde se introducirán los Asientos "
                  "Contables");
        return resultado_;
    }
    try {
        AbrirOrigen(opciones);
    } catch (const ErrorOrigenImportacion& e) {
        resultado_.Error = e.what();
        ui_.AvisoError("Error en el traspaso",
                       "Error al intentar realizar la conexión, asegurese de que el directorio "
                       "es el correcto: ",
                       e.what(), false);
        return resultado_;
    }
    try {
        // Runs before anything is deleted, so a refusal leaves the database untouched. It also
        // fills yaImportados_, which the journal loop uses.
        if (!DestinoAdmitido()) {
            resultado_.Error =
                "no confirmado: el ejercicio ya tiene apuntes; no se ha importado nada";
            return resultado_;
        }
        // Runs whatever files were given: with only a journal file, the subaccount table is still
        // emptied.
        EliminarPredefinidos();
        CargarSubCuentas();
        // A stop during the subaccounts skips the journal. A stop during either one skips the
        // special entries, the VAT adjustment and the recalculation.
        if (!lotes_.Parar())
            IniciarProcesoDiario();
        if (!lotes_.Parar()) {
            // Each special entry is handled only when its number was given.
            if (opciones.AsientoApertura)
                InsertarAsientoApertura(*opciones.AsientoApertura);
            if (opciones.AsientoCierre)
                InsertarAsientoCierre(*opciones.AsientoCierre);
            if (opciones.AsientoRegularizacion)
                AjustarAsientRegularizacion(*opciones.AsientoRegularizacion);
            AjustarCuentasIva();
            RecalcularSaldos();
            lotes_.Confirmar();
            // The counters are refreshed only after the recalculated balances are committed; the
            // second Confirmar commits the procedure's own work.
            Ejecutar("EXECUTE PROCEDURE PRACTUALIZARCONTADORESEMPRESA");
            lotes_.Confirmar();
        }
    } catch (const std::exception& e) {
        // What was committed stays; the entry in hand was undone.
        resultado_.Error = ConfirmarTrasError(e.what(), [&] { lotes_.Confirmar(); });
        // The error path also closes the progress display and reports set-aside rows before the
        // error text, then returns with Terminado unset.
        avance_.terminar();
        resultado_.Rechazados = lotes_.Apartados();
        if (resultado_.Rechazados > 0)
            ui_.mensaje(lotes_.AvisoApartados());
        ui_.mensaje(resultado_.Error);
        return resultado_;
    }
    avance_.terminar();
    resultado_.Rechazados = lotes_.Apartados();
    if (resultado_.Rechazados > 0)
        ui_.mensaje(lotes_.AvisoApartados());
    // A stop keeps what was written and sets Detenido instead of Terminado.
    if (lotes_.Detenido()) {
        resultado_.Detenido = true;
        ui_.mensaje(
            "Proceso detenido por el usuario: se ha guardado lo importado hasta ese momento.");
        return resultado_;
    }
    resultado_.Terminado = true;
    ui_.mensaje("¡¡  PROCESO TERMINADO  !!");
    return resultado_;
}

bool ImportacionContaPlus::DestinoAdmitido() {
    // An entry number with at least one 'CONTAPLUS' line is recorded as already imported, and a
    // null number is recorded as 0. The lines of the other entries count as foreign. For example,
    // an entry of three lines with one tagged counts as imported, and none of its lines count as
    // foreign.
    yaImportados_.clear();
    db::Statement& q = lotes_.Sentencia(
        "SELECT NUMASIENTOREORDENADO_DIA, MAX(CASE WHEN FICHEROTRASPASO_DIA = 'CONTAPLUS' THEN 1 "
        "ELSE 0 END), COUNT(*) FROM DIARIO WHERE TIPOX_DIA = 0 GROUP BY 1");
    q.openCursor();
    std::int64_t ajenos = 0;
    while (q.fetch()) {
        if (q.value(1u).asInt() == 1)
            yaImportados_.insert(q.value(0u).isNull() ? 0 : q.value(0u).asInt());
        else
            ajenos += q.value(2u).asInt();
    }
    q.closeCursor();
    lotes_.Confirmar();
    // No question is asked when there are no foreign lines, or when no journal file is imported.
    if (ajenos == 0 || !origen_ || !origen_->diario)
        return true;
    return ui_.preguntarSiNo(
        "El ejercicio de destino ya tiene " + std::to_string(ajenos) +
        " apuntes que no vienen de una importación de ContaPlus: los asientos importados se "
        "añadirán a ellos, aunque tengan los mismos números. ¿Desea continuar?");
}

void ImportacionContaPlus::EliminarPredefinidos() {
    // Each statement is committed with commitRetaining before the next one, so a later failure
    // keeps the earlier deletions.
    for (const char* sql :
         {"DELETE FROM IVAASIENTOPREDEFINIDO", "DELETE FROM CONTRAPARTIDAS",
          "DELETE FROM LINEASASIENTOPREDEFINIDO", "DELETE FROM ASIENTOSPREDEFINIDOS",
          "UPDATE TABLAIVA SET CUENTAIVA_IVA = NULL, CUENTARECARGO_IVA = NULL, "
          "CUENTAIVACEE_IVA = NULL",
          // The holders' data go with their accounts (a run again would
          // leave them without one).
          "DELETE FROM DATOSAUXILIARES WHERE ID_CUENTASAUXILIARES_DAT IN (SELECT "
          "IDCUENTASAUXILIARES_CTA FROM CUENTASAUXILIARES)",
          "DELETE FROM CUENTASAUXILIARES"}) {
        // Runs directly on the connection, outside lotes_, so no batching or set-aside handling
        // applies.
        db::executeSql(conexion_.BD(), conexion_.Transaccion(), sql);
        conexion_.Transaccion().commitRetaining();
    }
}

void ImportacionContaPlus::CargarSubCuentas() {
    // Nothing happens without a subaccount table.
    if (!origen_ || !origen_->subcuentas)
        return;
    DbfTable& t = *origen_->subcuentas;
    avance_.iniciar("PREPARANDO FICHERO DE SUBCTAS", static_cast<int>(t.recordCount()));
    db::Statement& cuenta = lotes_.Sentencia(kInsertarCuenta);
    db::Statement& datos = lotes_.Sentencia(kInsertarDatos);
    t.rewind();
    bool primera = true;
    while (!lotes_.Parar() && t.next()) {
        // A row that lotes_ sets aside after checking it against the subaccount columns is counted
        // as a step and skipped.
        if (lotes_.Apartar(t, origen_->colSubCta, kNumSubCta)) {
            avance_.paso();
            continue;
        }
        const std::string cod = origen_->S(COD);
        const std::string titulo = origen_->S(TITULO);
        // The code length, in characters rather than bytes, of the first row not set aside becomes
        // the company's account digit count: code "43000001" sets 8. An empty first code sets
        // nothing, and later rows are never checked.
        if (primera) {
            primera = false;
            if (!cod.empty())
                Ejecutar("UPDATE EMPRESAS SET NUMERODIGITOSCTA__EMP = " +
                         std::to_string(caracteres(cod)));
        }
        avance_.texto("Cuenta:  " + cod + " - " + titulo);
        // The account and its holder data go through a single Registro call.
        lotes_.Registro([&] {
            cuenta.setParam("CODIGO_CTA", db::Value(cod));
            cuenta.setParam("NOMBRE_CTA", db::Value(titulo));
            cuenta.execute();
            const std::int64_t id = cuenta.output(0u).asInt();
            const std::string nif = origen_->S(NIF);
            // Holder data are written only when there is a NIF, cut to its first 12 characters.
            if (!nif.empty()) {
                datos.setParam("NIF_DAT", db::Value(primeros(nif, 12)));
                datos.setParam("NOMBRE_DAT", db::Value(titulo));
                datos.setParam("DOMICILIO_VIAPUBLICA_DAT", db::Value(origen_->S(DOMICILIO)));
                datos.setParam("POBLACION_DAT", db::Value(origen_->S(POBLACION)));
                datos.setParam("PROVINCIA_DAT", db::Value(origen_->S(PROVINCIA)));
                datos.setParam("CODIGOPOSTAL_DAT", db::Value(origen_->S(CODPOSTAL)));
                // Links the holder data to the id returned by the account insert just above.
                datos.setParam("ID_CUENTASAUXILIARES_DAT", entero(id));
                datos.execute();
            }
        });
        ++resultado_.Cuentas;
        avance_.paso();
    }
    // Commits the last partial batch; a stop ends the loop before the next record.
    lotes_.Confirmar();
    avance_.texto("¡¡ PROCESO TERMINADO !!");
}

void ImportacionContaPlus::IniciarProcesoDiario() {
    if (!origen_ || !origen_->diario)
        return;
    DbfTable& t = *origen_->diario;
    asientoAnterior_ = 0;
    linea_ = 0;
    avance_.iniciar("PREPARANDO FICHERO DE DIARIO", static_cast<int>(t.recordCount()));
    t.rewind();
    std::optional<std::int64_t> saltado;
    // The entry of the rows in hand, kept here rather than read back from
    // what was written: a row set aside writes nothing.
    std::optional<std::int64_t> enCurso;
    while (t.next()) {
        // A stop takes effect and batches end between entries: a stop or a
        // process killed midway leaves whole entries only.
        const std::int64_t numero = std::llround(origen_->DN(ASIEN));
        // Consecutive rows of an entry already skipped are passed over until a different number
        // appears. A number that reappears later is checked again and skipped again.
        if (saltado && *saltado == numero) {
            ++resultado_.LineasYaImportadas;
            avance_.paso();
            continue;
        }
        saltado.reset();
        const bool asientoNuevo = !enCurso || numero != *enCurso;
        // A stop is honoured only at an entry boundary, before any row of the new entry is
        // written.
        if (asientoNuevo && lotes_.Parar())
            break;
        enCurso = numero;
        if (asientoNuevo && yaImportados_.count(numero)) {
            // Written whole by an earlier run: the entry before it is
            // reconciled now, and this one left as it is.
            if (linea_ != 0 && asientoConIva_)
                lotes_.Registro([&] { ControlLibroIva(asientoAnterior_); }, false);
            asientoConIva_ = false;
            linea_ = 0;
            saltado = numero;
            ++resultado_.AsientosYaImportados;
            ++resultado_.LineasYaImportadas;
            avance_.paso();
            continue;
        }
        avance_.texto("Asiento:  " + origen_->D(ASIEN));
        if (asientoNuevo) {
            // The entry before is reconciled inside its own batch.
            if (linea_ != 0 && asientoConIva_)
                lotes_.Registro([&] { ControlLibroIva(asientoAnterior_); }, false);
            asientoConIva_ = false;
            // Tells lotes_ that a new entry begins, before its first row.
            lotes_.Asiento();
        }
        // Checked after the entry boundary, so a first row that is set aside still opens its
        // entry.
        if (lotes_.Apartar(t, origen_->colDiario, kNumDiario)) {
            avance_.paso();
            continue;
        }
        // Each row that is not set aside is written through Registro; a row with both amounts zero
        // is counted and skipped inside InsertarApunte.
        lotes_.Registro([&] { InsertarApunte(); }, false);
        avance_.paso();
    }
    // The last entry is reconciled too (also the last whole one before a
    // stop): nothing follows it to do it.
    if (linea_ != 0 && asientoConIva_)
        lotes_.Registro([&] { ControlLibroIva(asientoAnterior_); });
    // Commits the final batch, including the reconciliation of the last entry.
    lotes_.Confirmar();
    avance_.texto("¡¡ PROCESO TERMINADO !!");
}

void ImportacionContaPlus::InsertarApunte() {
    const Origen& o = *origen_;
    const double debe = o.DN(EURODEBE);
    const double haber = o.DN(EUROHABER);
    // Lines whose amounts both round to 0.00 are counted in Omitidos and write nothing. For
    // example, a debit of 0.004 with no credit is skipped, and linea_ does not advance.
    if (Redondear2(debe) == 0.0 && Redondear2(haber) == 0.0) {
        ++resultado_.Omitidos;
        return;
    }
    const std::int64_t asiento = std::llround(o.DN(ASIEN));
    if (asiento == asientoAnterior_ && linea_ != 0) {
        ++linea_;
    } else {
        if (linea_ != 0 && asientoConIva_)
            ControlLibroIva(asientoAnterior_);
        asientoConIva_ = false;
        linea_ = 1;
        asientoAnterior_ = asiento;
    }
    const std::string subcta = o.D(SUBCTA);
    const std::string contra = o.D(CONTRA);
    // A line counts as a VAT line when its base is non-zero. Only then is the side computed, and
    // even then it may be empty.
    const bool lineaIva = o.DN(BASEEURO) != 0.0;
    const std::string tipo = lineaIva ? TipoIvaContaPlus(subcta, contra) : std::string();

    db::Statement& s = lotes_.Sentencia(kInsertarDiario);
    s.setParam("ID_TIPODIARIO_DIA", db::Value(idTipoDiario_));
    s.setParam("NUMASIENTOORIGINAL_DIA", entero(asiento));
    s.setParam("NUMASIENTOREORDENADO_DIA", entero(asiento));
    s.setParam("LINEA_DIA", db::Value(linea_));
    s.setParam("FECHAASIENTO_DIA", fecha(o.diario->date(o.colDiario[FECHA])));
    s.setParam("CUENTA_DIA", db::Value(subcta));
    s.setParam("CUENTACONTRAPARTIDA_DIA", db::Value(contra));
    s.setParam("CONCEPTOCODIGO_DIA", db::Value(std::string()));
    s.setParam("CONCEPTONOMBRE_DIA", db::Value(o.D(CONCEPTO)));
    s.setParam("DOCUMENTO_DIA", db::Value(DocumentoContaPlus(o.D(DOCUMENTO))));
    s.setParam("IMPORTEDEBE_DIA", db::Value(Redondear2(debe)));
    s.setParam("IMPORTEHABER_DIA", db::Value(Redondear2(haber)));
    // Any non-zero credit, before rounding, marks the line H, even when a debit is also present.
    s.setParam("DEBEHABER_DIA", db::Value(haber != 0.0 ? "H" : "D"));
    s.setParam("SOPOR_REPER_DIA", db::Value(tipo));
    s.setParam("DOCUMENTOENLAZADO_DIA", db::Value(lineaIva ? "I" : ""));
    // For VAT lines LINEAIVA points at the line itself, and it is null otherwise. ControlLibroIva
    // or AjustarCuentasIva may later point it at another line.
    s.setParam("LINEAIVA_DIA", lineaIva ? db::Value(linea_) : db::Value());
    s.setParam("ID_USUARIOALTA_DIA", db::Value(IDSYSDBA));
    s.setParam("FECHAALTA_DIA", db::Value(db::DateTime::now()));
    s.execute();
    const std::int64_t id = s.output(0u).asInt();
    ++resultado_.Apuntes;
    // A VAT line whose NOCONV flag is true gets no VAT-book record.
    if (lineaIva && !o.diario->logical(o.colDiario[NOCONV]))
        InsertarApunteLibroIva(id, tipo);
}

void ImportacionContaPlus::InsertarApunteLibroIva(std::int64_t idDiario,
                                                  const std::string& tipoLinea) {
    const Origen& o = *origen_;
    const std::string subcta = o.D(SUBCTA);
    const std::string contra = o.D(CONTRA);
    std::string tipo = tipoLinea;
    if (tipo.empty() && empiezaPor(subcta, "477") &&
        (empiezaPor(contra, "400") || empiezaPor(contra, "410")))
        tipo = "S";

    // The VAT-book counter comes from lotes_, one number per record.
    const std::int64_t numero = lotes_.SiguienteContadorLibroIva();

    db::Statement& cuenta = lotes_.Sentencia(
        "SELECT IDCUENTASAUXILIARES_CTA, NOMBRE_CTA, RECARGOSN_CTA FROM CUENTASAUXILIARES "
        "WHERE CODIGO_CTA = :CODIGO");
    cuenta.setParam("CODIGO", db::Value(subcta));
    cuenta.openCursor();
    std::int64_t idCuenta = 0;
    std::string nombre;
    std::int64_t recargo = 0;
    // A subaccount that is not found leaves id 0, an empty name and no surcharge, and the record
    // is still written.
    if (cuenta.fetch()) {
        idCuenta = cuenta.value(0u).asInt();
        nombre = cuenta.value(1u).isNull() ? std::string() : cuenta.value(1u).asString();
        recargo = cuenta.value(2u).isNull() ? 0 : cuenta.value(2u).asInt();
    }
    cuenta.closeCursor();

    // NUMERO keeps only the digits of FACTURA, with leading zeros removed except the last digit.
    // "F-00120" gives "120", "000" gives "0", and a number with no digits gives null.
    std::string cifras;
    for (char c : o.D(FACTURA))
        if (c >= '0' && c <= '9')
            cifras.push_back(c);
    while (cifras.size() > 1 && cifras.front() == '0')
        cifras.erase(0, 1);

    // The invoice date is the entry's date.
    const db::Value fechaFactura = fecha(o.diario->date(o.colDiario[FECHA]));
    db::Statement& l = lotes_.Sentencia(kInsertarLibroIva);
    l.setParam("CONTADOR_LIVA", entero(numero));
    l.setParam("ID_CUENTAAUXILIAR_LIVA", entero(idCuenta));
    l.setParam("NOMBRECUENTA_LIVA", db::Value(nombre));
    l.setParam("RECARGOSN_LIVA", entero(recargo));
    l.setParam("ID_DIARIO_LIVA", idDiario > 0 ? entero(idDiario) : db::Value());
    l.setParam("FECHAALTA_LIVA", db::Value(db::DateTime::now()));
    l.setParam("ID_USUARIOALTA_LIVA", db::Value(IDSYSDBA));
    l.setParam("SOPOR_REPER_LIVA", db::Value(tipo));
    l.setParam("SERIE_LIVA", db::Value(o.D(SERIE)));
    l.setParam("NUMERO_LIVA", cifras.empty() ? db::Value() : db::Value(cifras));
    l.setParam("FECHAFACTURA_LIVA", fechaFactura);
    l.setParam("CONTRAPARTIDA_LIVA", db::Value(contra));
    l.execute();
    const std::int64_t idLibro = l.output(0u).asInt();

    const double iva = o.DN(IVA);
    const double recequiv = o.DN(RECEQUIV);
    const double base = o.DN(BASEEURO);
    db::Statement& buscar = lotes_.Sentencia(
        "SELECT IDTABLAIVA_IVA FROM TABLAIVA WHERE (PORCENTAJEIVA_IVA = :ParPorcentaje) "
        "AND (SOPOR_REPER_IVA = :ParTipo)");
    // The type is looked up by rate rounded to cents together with the side.
    buscar.setParam("ParPorcentaje", db::Value(Redondear2(iva)));
    buscar.setParam("ParTipo", db::Value(tipo));
    buscar.openCursor();
    std::int64_t idTipo = 0;
    const bool hay = buscar.fetch();
    if (hay)
        idTipo = buscar.value(0u).asInt();
    buscar.closeCursor();
    if (!hay) {
        // Codes are numbered per side from 1, continuing from the last code this object created:
        // the first new "S" type is "1" and the next is "2". Every side other than "S", the empty
        // one included, uses the "R" counter.
        std::string& codigo = tipo == "S" ? codIvaSopor_ : codIvaReper_;
        const std::string anterior = codigo;
        codigo = std::to_string(anterior.empty() ? 1 : std::stoi(anterior) + 1);
        db::Statement& nuevo = lotes_.Sentencia(kInsertarTipoIva);
        nuevo.setParam("CODIGO_IVA", db::Value(codigo));
        nuevo.setParam("SOPOR_REPER_IVA", db::Value(tipo));
        nuevo.setParam("PORCENTAJEIVA_IVA", db::Value(iva));
        nuevo.setParam("PORCENTAJERECARGO_IVA", db::Value(recequiv));
        nuevo.setParam("CUENTAIVA_IVA", db::Value(subcta));
        nuevo.setParam("RECARGOSN_IVA", entero(recargo));
        nuevo.setParam("FECHAALTA_IVA", db::Value(db::DateTime::now()));
        try {
            nuevo.execute();
        } catch (...) {
            codigo = anterior;  // the row is undone: the code is free again
            throw;
        }
        idTipo = nuevo.output(0u).asInt();
    }

    db::Statement& b = lotes_.Sentencia(kInsertarBase);
    b.setParam("ID_LIBROIVA_BIVA", entero(idLibro));
    b.setParam("ID_TABLAIVA_BIVA", entero(idTipo));
    b.setParam("BASEIMPONIBLE_BIVA", db::Value(Redondear2(base)));
    b.setParam("PORCENTAJEIVA_BIVA", db::Value(Redondear2(iva)));
    b.setParam("PORCENTAJERECARGO_BIVA", db::Value(Redondear2(recequiv)));
    // Amounts are computed from the base: a base of 100.00 at 21 gives 21.00 of VAT, and a
    // surcharge of 5.2 gives 5.20.
    b.setParam("IMPORTEIVA_BIVA", db::Value(Redondear2(iva * base / 100.0)));
    b.setParam("IMPORTERECARGO_BIVA", db::Value(Redondear2(recequiv * base / 100.0)));
    b.setParam("RECARGOSN_BIVA", entero(recargo));
    b.setParam("CUENTAIVABASE_BIVA", db::Value(subcta));
    b.setParam("FECHAALTA_BIVA", db::Value(db::DateTime::now()));
    b.execute();
    // Flags the entry, so its VAT records are reconciled when the entry ends.
    asientoConIva_ = true;
    ++resultado_.RegistrosIva;
}

// For each VAT line of the entry that owns a VAT record, this looks in the same entry for the
// first line posted to its counter-account for the invoice total on the opposite side. When it
// finds one, that line takes over the VAT link and the VAT record.
void ImportacionContaPlus::ControlLibroIva(std::int64_t asiento) {
    struct LineaIva {
        std::int64_t id;
        std::int64_t idLibro;
        std::string contra;
        std::string lado;
        double total;
    };
    std::vector<LineaIva> lineas;
    db::Statement& q = lotes_.Sentencia(kLineasIvaAsiento);
    q.setParam("ParNumeroAsiento", entero(asiento));
    q.openCursor();
    // All rows are read before any update, so the updates never run against the open cursor.
    while (q.fetch())
        lineas.push_back({q.value("IDDIARIO_DIA").asInt(), q.value("IDLIBROIVA_LIVA").asInt(),
                          q.value("CUENTACONTRAPARTIDA_DIA").isNull()
                              ? std::string()
                              : q.value("CUENTACONTRAPARTIDA_DIA").asString(),
                          q.value("DEBEHABER_DIA").isNull() ? std::string()
                                                            : q.value("DEBEHABER_DIA").asString(),
                          q.value("TOTALFACTURA_LIVA").asDouble()});
    q.closeCursor();
    for (const auto& l : lineas) {
        const bool credito = l.lado == "H";
        // A credit VAT line is matched against a debit amount, and a debit line against a credit
        // amount. Lines that already own a VAT record are excluded, and ties go to the lowest
        // line.
        db::Statement& f = lotes_.Sentencia(
            credito
                ? "SELECT FIRST 1 D.IDDIARIO_DIA, D.LINEA_DIA, C.IDCUENTASAUXILIARES_CTA, "
                  "C.NOMBRE_CTA FROM DIARIO D JOIN CUENTASAUXILIARES C ON C.CODIGO_CTA = "
                  "D.CUENTA_DIA WHERE D.NUMASIENTOREORDENADO_DIA = :ASIENTO AND D.TIPOX_DIA = 0 "
                  "AND D.CUENTA_DIA = :CUENTA AND NOT EXISTS (SELECT 1 FROM LIBROIVA L WHERE "
                  "L.ID_DIARIO_LIVA = D.IDDIARIO_DIA) AND ABS(D.IMPORTEDEBE_DIA - :TOTAL) < 0.005 "
                  "ORDER BY D.LINEA_DIA"
                : "SELECT FIRST 1 D.IDDIARIO_DIA, D.LINEA_DIA, C.IDCUENTASAUXILIARES_CTA, "
                  "C.NOMBRE_CTA FROM DIARIO D JOIN CUENTASAUXILIARES C ON C.CODIGO_CTA = "
                  "D.CUENTA_DIA WHERE D.NUMASIENTOREORDENADO_DIA = :ASIENTO AND D.TIPOX_DIA = 0 "
                  "AND D.CUENTA_DIA = :CUENTA AND NOT EXISTS (SELECT 1 FROM LIBROIVA L WHERE "
                  "L.ID_DIARIO_LIVA = D.IDDIARIO_DIA) AND ABS(D.IMPORTEHABER_DIA - :TOTAL) < "
                  "0.005 ORDER BY D.LINEA_DIA");
        f.setParam("ASIENTO", entero(asiento));
        f.setParam("CUENTA", db::Value(l.contra));
        // The total matches within half a cent: for 121.00, amounts strictly between 120.995 and
        // 121.005 are accepted.
        f.setParam("TOTAL", db::Value(Redondear2(l.total)));
        f.openCursor();
        // With no match, the VAT line keeps its link.
        if (!f.fetch()) {
            f.closeCursor();
            continue;
        }
        const std::int64_t idHallada = f.value(0u).asInt();
        const std::int64_t lineaHallada = f.value(1u).asInt();
        const std::int64_t idCuenta = f.value(2u).asInt();
        const db::Value nombre = f.value(3u);
        f.closeCursor();

        // First the VAT line drops its link and counter-account and points at the found line. Then
        // the found line takes the link, pointing at itself. Last, the VAT record moves to the
        // found line, with that line's account id and name.
        db::Statement& u1 = lotes_.Sentencia(
            "UPDATE DIARIO SET DOCUMENTOENLAZADO_DIA = '', CUENTACONTRAPARTIDA_DIA = '', "
            "LINEAIVA_DIA = :LINEA WHERE IDDIARIO_DIA = :ID");
        u1.setParam("LINEA", entero(lineaHallada));
        u1.setParam("ID", entero(l.id));
        u1.execute();
        db::Statement& u2 = lotes_.Sentencia(
            "UPDATE DIARIO SET DOCUMENTOENLAZADO_DIA = 'I', LINEAIVA_DIA = LINEA_DIA "
            "WHERE IDDIARIO_DIA = :ID");
        u2.setParam("ID", entero(idHallada));
        u2.execute();
        db::Statement& u3 = lotes_.Sentencia(
            "UPDATE LIBROIVA SET ID_CUENTAAUXILIAR_LIVA = :CUENTA, ID_DIARIO_LIVA = :DIARIO, "
            "NOMBRECUENTA_LIVA = :NOMBRE WHERE IDLIBROIVA_LIVA = :ID");
        u3.setParam("CUENTA", entero(idCuenta));
        u3.setParam("DIARIO", entero(idHallada));
        u3.setParam("NOMBRE", nombre);
        u3.setParam("ID", entero(l.idLibro));
        u3.execute();
    }
}

// Adds each line of entry numero to its subaccount's given debit and credit columns, then deletes
// the entry from the journal and commits. The column names are pasted into the SQL text, so only
// column names may be passed, as both callers do.
void ImportacionContaPlus::SaldosDeAsiento(int numero, const char* debe, const char* haber) {
    struct Linea {
        std::string cuenta;
        double debe;
        double haber;
    };
    std::vector<Linea> lineas;
    db::Statement& q = lotes_.Sentencia(
        "SELECT CUENTA_DIA, IMPORTEDEBE_DIA, IMPORTEHABER_DIA FROM DIARIO "
        "WHERE NUMASIENTOREORDENADO_DIA = :N AND TIPOX_DIA = 0 ORDER BY LINEA_DIA");
    q.setParam("N", db::Value(numero));
    q.openCursor();
    while (q.fetch())
        lineas.push_back({q.value(0u).isNull() ? std::string() : q.value(0u).asString(),
                          q.value(1u).isNull() ? 0.0 : q.value(1u).asDouble(),
                          q.value(2u).isNull() ? 0.0 : q.value(2u).asDouble()});
    q.closeCursor();
    db::Statement& u =
        lotes_.Sentencia(std::string("UPDATE CUENTASAUXILIARES SET ") + debe + " = " + debe +
                         " + :D, " + haber + " = " + haber + " + :H WHERE CODIGO_CTA = :C");
    for (const auto& l : lineas) {
        // Lines with both amounts zero are skipped, and the others are rounded to cents before
        // they are added.
        if (l.debe == 0.0 && l.haber == 0.0)
            continue;
        lotes_.Registro([&] {
            u.setParam("D", db::Value(Redondear2(l.debe)));
            u.setParam("H", db::Value(Redondear2(l.haber)));
            u.setParam("C", db::Value(l.cuenta));
            u.execute();
        });
    }
    // The entry is removed once its amounts sit in the balances, so it no longer appears among the
    // journal lines.
    db::Statement& borrar = lotes_.Sentencia(
        "DELETE FROM DIARIO WHERE NUMASIENTOREORDENADO_DIA = :N AND TIPOX_DIA = 0");
    borrar.setParam("N", db::Value(numero));
    borrar.execute();
    lotes_.Confirmar();
}

void ImportacionContaPlus::InsertarAsientoApertura(int numero) {
    // The opening and previous-year balances of every subaccount are zeroed first, so they end up
    // holding only this entry.
    Ejecutar(
        "UPDATE CUENTASAUXILIARES SET INICIALDEBE_CTA = 0, INICIALHABER_CTA = 0, "
        "SALDONMENOS1DEBE_CTA = 0, SALDONMENOS1HABER_CTA = 0");
    SaldosDeAsiento(numero, "INICIALDEBE_CTA", "INICIALHABER_CTA");
}

void ImportacionContaPlus::InsertarAsientoCierre(int numero) {
    // Closing balances are zeroed first, so they end up holding only this entry.
    Ejecutar("UPDATE CUENTASAUXILIARES SET CIERREDEBE_CTA = 0, CIERREHABER_CTA = 0");
    SaldosDeAsiento(numero, "CIERREDEBE_CTA", "CIERREHABER_CTA");
}

void ImportacionContaPlus::AjustarAsientRegularizacion(int numero) {
    // When no journal type has TIPODIARIO_TDIA 9, the id is 0 and 0 is what gets bound.
    db::Statement& q = lotes_.Sentencia(
        "SELECT FIRST 1 IDTIPODIARIO_TDIA FROM TIPODIARIO WHERE TIPODIARIO_TDIA = 9");
    q.openCursor();
    const std::int64_t id = q.fetch() ? q.value(0u).asInt() : 0;
    q.closeCursor();
    // Lines on accounts starting with 6 or 7 get TIPOASIENTO 9, and lines on 129 get 0. Both
    // groups move to the journal type found above; the entry's other lines are left untouched.
    for (const auto& [condicion, tipo] :
         {std::pair{"(CUENTA_DIA STARTING WITH '6' OR CUENTA_DIA STARTING WITH '7')", 9},
          std::pair{"(CUENTA_DIA STARTING WITH '129')", 0}}) {
        db::Statement& u = lotes_.Sentencia(
            "UPDATE DIARIO SET ID_TIPODIARIO_DIA = :T, TIPOASIENTO_DIA = " + std::to_string(tipo) +
            " WHERE NUMASIENTOREORDENADO_DIA = :N AND TIPOX_DIA = 0 AND " + condicion);
        u.setParam("T", entero(id));
        u.setParam("N", db::Value(numero));
        u.execute();
    }
    lotes_.Confirmar();
}

void ImportacionContaPlus::AjustarCuentasIva() {
    struct Pendiente {
        std::int64_t id;
        std::int64_t asiento;
        std::string contra;
        std::string tipo;
        std::int64_t idLibro;
    };
    std::vector<Pendiente> pendientes;
    // Collects every VAT-linked line on a 47 account, in entry and line order, before anything is
    // updated.
    db::Statement& q = lotes_.Sentencia(
        "SELECT D.IDDIARIO_DIA, D.NUMASIENTOREORDENADO_DIA, D.CUENTACONTRAPARTIDA_DIA, "
        "D.SOPOR_REPER_DIA, L.IDLIBROIVA_LIVA FROM DIARIO D JOIN LIBROIVA L ON "
        "L.ID_DIARIO_LIVA = D.IDDIARIO_DIA WHERE D.TIPOX_DIA = 0 AND D.CUENTA_DIA STARTING WITH "
        "'47' AND D.DOCUMENTOENLAZADO_DIA = 'I' ORDER BY D.NUMASIENTOREORDENADO_DIA, D.LINEA_DIA");
    q.openCursor();
    auto texto = [](const db::Value& v) { return v.isNull() ? std::string() : v.asString(); };
    while (q.fetch())
        pendientes.push_back({q.value(0u).asInt(), q.value(1u).asInt(), texto(q.value(2u)),
                              texto(q.value(3u)), q.value(4u).asInt()});
    q.closeCursor();

    avance_.iniciar("AJUSTANDO APUNTES EN LIBRO DE I.V.A.", static_cast<int>(pendientes.size()));
    db::Statement& buscar = lotes_.Sentencia(
        "SELECT FIRST 1 D.IDDIARIO_DIA, D.LINEA_DIA, D.CUENTA_DIA, C.IDCUENTASAUXILIARES_CTA, "
        "C.NOMBRE_CTA FROM DIARIO D JOIN CUENTASAUXILIARES C ON C.CODIGO_CTA = D.CUENTA_DIA "
        "WHERE D.TIPOX_DIA = 0 AND D.NUMASIENTOREORDENADO_DIA = :N AND D.CUENTA_DIA = :C "
        "ORDER BY D.LINEA_DIA");
    for (const auto& p : pendientes) {
        // A stop skips the remaining lines and the holder-data update below. The pending batch is
        // committed by the later Confirmar calls in Ejecutar.
        if (lotes_.Parar())
            return;
        avance_.texto("Asiento:  " + std::to_string(p.asiento));
        buscar.setParam("N", entero(p.asiento));
        buscar.setParam("C", db::Value(p.contra));
        buscar.openCursor();
        // A line whose counter-account has no line in the same entry is left unchanged.
        if (!buscar.fetch()) {
            buscar.closeCursor();
            avance_.paso();
            continue;
        }
        const std::int64_t idHallada = buscar.value(0u).asInt();
        const std::int64_t lineaHallada = buscar.value(1u).asInt();
        const db::Value cuenta = buscar.value(2u);
        const std::int64_t idCuenta = buscar.value(3u).asInt();
        const db::Value nombre = buscar.value(4u);
        buscar.closeCursor();
        // The three updates for one line go through a single Registro call. The VAT record takes
        // the found line's account, id and name; the 47 line drops its link and side; the found
        // line takes both.
        lotes_.Registro([&] {
            db::Statement& l = lotes_.Sentencia(
                "UPDATE LIBROIVA SET CONTRAPARTIDA_LIVA = :CUENTA, ID_CUENTAAUXILIAR_LIVA = "
                ":IDCUENTA, ID_DIARIO_LIVA = :DIARIO, NOMBRECUENTA_LIVA = :NOMBRE "
                "WHERE IDLIBROIVA_LIVA = :ID");
            l.setParam("CUENTA", cuenta);
            l.setParam("IDCUENTA", entero(idCuenta));
            l.setParam("DIARIO", entero(idHallada));
            l.setParam("NOMBRE", nombre);
            l.setParam("ID", entero(p.idLibro));
            l.execute();
            db::Statement& v = lotes_.Sentencia(
                "UPDATE DIARIO SET LINEAIVA_DIA = :LINEA, DOCUMENTOENLAZADO_DIA = '', "
                "SOPOR_REPER_DIA = '' WHERE IDDIARIO_DIA = :ID");
            v.setParam("LINEA", entero(lineaHallada));
            v.setParam("ID", entero(p.id));
            v.execute();
            db::Statement& h = lotes_.Sentencia(
                "UPDATE DIARIO SET LINEAIVA_DIA = LINEA_DIA, SOPOR_REPER_DIA = :TIPO, "
                "DOCUMENTOENLAZADO_DIA = 'I' WHERE IDDIARIO_DIA = :ID");
            h.setParam("TIPO", db::Value(p.tipo));
            h.setParam("ID", entero(idHallada));
            h.execute();
        });
        avance_.paso();
    }
    lotes_.Confirmar();

    // A total of 0 becomes a maximum of 1 in iniciar; the single statement below reports no steps.
    avance_.iniciar("AJUSTANDO DATOS AUXILIARES EN LIBRO DE I.V.A.", 0);
    const char* const columnas[] = {"NIF",
                                    "DOMICILIO_SG",
                                    "DOMICILIO_VIAPUBLICA",
                                    "DOMICILIO_NUMERO",
                                    "DOMICILIO_ESCALERA",
                                    "DOMICILIO_PISO",
                                    "DOMICILIO_PUERTA",
                                    "TELEFONO1",
                                    "CODIGOPOSTAL",
                                    "POBLACION",
                                    "PROVINCIA"};
    std::string sql =
        "UPDATE LIBROIVA L SET NOMBRECUENTA_LIVA = (SELECT C.NOMBRE_CTA FROM CUENTASAUXILIARES C "
        "WHERE C.IDCUENTASAUXILIARES_CTA = L.ID_CUENTAAUXILIAR_LIVA), NOMBRE_LIVA = (SELECT "
        "COALESCE((SELECT FIRST 1 NULLIF(DA.NOMBRE_DAT, '') FROM DATOSAUXILIARES DA WHERE "
        "DA.ID_CUENTASAUXILIARES_DAT = C.IDCUENTASAUXILIARES_CTA), C.NOMBRE_CTA) FROM "
        "CUENTASAUXILIARES C WHERE C.IDCUENTASAUXILIARES_CTA = L.ID_CUENTAAUXILIAR_LIVA)";
    // Adds one assignment per listed column, for example NIF_LIVA from DA.NIF_DAT, each taken from
    // the first holder record of the record's account.
    for (const char* c : columnas)
        sql += std::string(", ") + c + "_LIVA = (SELECT FIRST 1 DA." + c +
               "_DAT FROM DATOSAUXILIARES DA WHERE DA.ID_CUENTASAUXILIARES_DAT = "
               "L.ID_CUENTAAUXILIAR_LIVA)";
    // Records whose account id matches no subaccount keep their data.
    sql +=
        " WHERE EXISTS (SELECT 1 FROM CUENTASAUXILIARES C WHERE C.IDCUENTASAUXILIARES_CTA = "
        "L.ID_CUENTAAUXILIAR_LIVA)";
    Ejecutar(sql);
    lotes_.Confirmar();
}

void ImportacionContaPlus::RecalcularSaldos() {
    // Balances are rebuilt by a stored procedure once all journal changes are done.
    Ejecutar("EXECUTE PROCEDURE PRRECALCULARSALDOSCTAS");
    lotes_.Confirmar();
}

}  // namespace ledra
