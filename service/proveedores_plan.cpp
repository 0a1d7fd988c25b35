/*
 * Builds the statements and the named providers of TDatosPlan over CUENTASAUXILIARES, CUENTASMAYOR
 * and DATOSAUXILIARES. Small helpers turn balance and month columns into SQL text: mes names a
 * month with two digits, saldos and totalesAnuales emit aliased balances and yearly totals, and a
 * local operator+ concatenates column lists so each statement is written as one chain.
 * proveedoresDatosPlan calls the builders once, when it first fills its static list.
 */
#include <string_view>

#include "service/proveedor.h"
#include "service/sql_texto.h"

namespace ledra::service {

namespace {

// qCuentasAuxiliares and tDatosAuxiliaresProvider share this list, so both return the same
// DATOSAUXILIARES columns.
const std::vector<std::string_view> kColumnasDatosAuxiliares = {
    "IDDATOSAUXILIARES_DAT",
    "NIF_DAT",
    "NOMBRE_DAT",
    "DOMICILIO_SG_DAT",
    "DOMICILIO_VIAPUBLICA_DAT",
    "DOMICILIO_NUMERO_DAT",
    "DOMICILIO_ESCALERA_DAT",
    "DOMICILIO_PISO_DAT",
    "DOMICILIO_PUERTA_DAT",
    "TELEFONO1_DAT",
    "CODIGOPOSTAL_DAT",
    "POBLACION_DAT",
    "PROVINCIA_DAT",
    "BANCONOMBRE_DAT",
    "BANCODOMICILIO_DAT",
    "BANCOPOBLACION_DAT",
    "BANCOPROVINCIA_DAT",
    "BANCOCODIGOPOSTAL_DAT",
    "BANCOOBSERVACIONES_DAT",
    "CUENTABANCO_DAT",
    "CUENTASUCURSAL_DAT",
    "CUENTADIGITOCONTROL_DAT",
    "CUENTANUMERO_DAT",
    "ID_CUENTASAUXILIARES_DAT",
    "NUMEROVTOS_DAT",
    "ID_TIPOCARTERA_DAT",
    "CONCEPTOORDENNORMA34_DAT",
    "CLAVEGASTOS_DAT",
    "CODIGOPAISIBAN_DAT",
    "DCIBAN_DAT",
    "CUENTAIBAN_DAT",
    "TIPOTRANSFERENCIA_DAT",
    "CLAVE_IDENT_PAIS_RESI_DAT",
    "CODIGOPAIS_DAT",
    "NUM_IDENT_PAIS_RESI_DAT",
    "SITUACION_INMUEBLE_DAT",
    "REFERENCIA_CATASTRAL_DAT",
    "EMAIL_DAT",
    "SWIFT_BIC",
    "CODIGO_BIC",
    "IBAN_AMPLIACION_CTA",
    "IDENTIFICADOR_ADEUDOS_SEPA",
    "IBAN_COMPLETO",
    "SUFIJO_DAT",
};

// Each name is stored in the table with "_CTA" appended. The month columns are built separately
// through mes.
const std::vector<std::string_view> kSaldos = {
    "CIERREDEBE",       "CIERREHABER",       "INICIALDEBE",      "INICIALHABER",
    "SALDONMENOS1DEBE", "SALDONMENOS1HABER", "SALDONMENOS2DEBE", "SALDONMENOS2HABER"};

// Pads to two digits: 3 gives "MES03" and 12 gives "MES12". Callers pass 1 to 12.
std::string mes(int m) {
    return (m < 10 ? "MES0" : "MES") + std::to_string(m);
}

// Each balance column of alias under its name without the "_CTA" suffix.
std::vector<std::string> saldos(std::string_view alias) {
    std::vector<std::string> out;
    // alias carries its own dot: saldos("CTA.") yields "CTA.CIERREDEBE_CTA AS CIERREDEBE".
    for (auto s : kSaldos)
        out.push_back(std::string(alias) + std::string(s) + "_CTA AS " + std::string(s));
    return out;
}

// TOTALHABER and TOTALDEBE: opening + the twelve months + closing.
std::vector<std::string> totalesAnuales(std::string_view alias) {
    // For "CTA." the first item is "(CTA.INICIALHABER_CTA + CTA.MES01HABER_CTA + … +
    // CTA.MES12HABER_CTA + CTA.CIERREHABER_CTA) AS TOTALHABER", fourteen terms. Under SQL rules,
    // one null term makes the total null.
    std::vector<std::string> out;
    for (std::string_view lado : {"HABER", "DEBE"}) {
        std::string e = "(" + std::string(alias) + "INICIAL" + std::string(lado) + "_CTA";
        for (int m = 1; m <= 12; ++m)
            e += " + " + std::string(alias) + mes(m) + std::string(lado) + "_CTA";
        e += " + " + std::string(alias) + "CIERRE" + std::string(lado) + "_CTA) AS TOTAL" +
             std::string(lado);
        out.push_back(e);
    }
    return out;
}

// a is taken by value and b is appended to it, so a + b + c builds one list left to right and
// leaves the caller's lists unchanged. It is visible only inside this file.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Every auxiliary account with its balances, yearly totals and auxiliary data. The LEFT JOIN keeps
// accounts without DATOSAUXILIARES, and their DAT columns come back null.
std::string qCuentasAuxiliares() {
    const auto c =
        prefijar("CTA", {"CODIGO_CTA", "NOMBRE_CTA", "IDCUENTASAUXILIARES_CTA", "RECARGOSN_CTA",
                         "NOINCLUIREN347SN_CTA", "REGIMENCRITERIOCAJASN_CTA",
                         "CUENTATIPOVARIOSSN_CTA", "ACTIVAR_CUADERNO_Q43_CTA"}) +
        saldos("CTA.") + totalesAnuales("CTA.") + prefijar("DAT", kColumnasDatosAuxiliares);
    return "SELECT " + unir(c) +
           " FROM CUENTASAUXILIARES CTA LEFT JOIN DATOSAUXILIARES DAT ON "
           "CTA.IDCUENTASAUXILIARES_CTA = DAT.ID_CUENTASAUXILIARES_DAT";
}

// Reads one account by :PARIDCUENTASAUXILIARES. Movements go month by month, debit before credit
// (MES01DEBE, MES01HABER, MES02DEBE and on), 24 columns in all. Group and subgroup names come
// through LEFT JOINs. Its provider re-reads rows with this statement to compare totals and group
// columns.
std::string tCuentasAuxMantenimiento() {
    std::vector<std::string> movimientos;
    for (int m = 1; m <= 12; ++m)
        for (std::string_view lado : {"DEBE", "HABER"})
            movimientos.push_back("CUENTASAUXILIARES." + mes(m) + std::string(lado) + "_CTA AS " +
                                  mes(m) + std::string(lado));
    const auto c =
        prefijar("CUENTASAUXILIARES", {"CODIGO_CTA", "NOMBRE_CTA", "RECARGOSN_CTA",
                                       "NOINCLUIREN347SN_CTA", "REGIMENCRITERIOCAJASN_CTA",
                                       "IDCUENTASAUXILIARES_CTA", "CUENTATIPOVARIOSSN_CTA"}) +
        saldos("CUENTASAUXILIARES.") + movimientos + totalesAnuales("CUENTASAUXILIARES.") +
        prefijar("CUENTASAUXILIARES", {"CUENTACONTRAPARTIDA_CTA", "CUENTAARRENDAMIENTOS_CTA",
                                       "ED_ID_GRUPOGASTOS_CTA", "ED_ID_SUBGRUPOGASTOS_CTA"}) +
        std::vector<std::string>{"GRUPOSGASTOSINGRESOS.CODIGO_GAST AS CODIGOGRUPO",
                                 "GRUPOSGASTOSINGRESOS.NOMBRE_GAST AS NOMBREGRUPO",
                                 "SUBGRUPOSGASTOSINGRESOS.CODIGO_SUBG AS CODIGOSUBGRUPO",
                                 "SUBGRUPOSGASTOSINGRESOS.NOMBRE_SUBG AS NOMBRESUBGRUPO"} +
        prefijar("CUENTASAUXILIARES", {"ACTIVAR_CUADERNO_Q43_CTA", "DESCRIPCION_CTA"});
    return "SELECT " + unir(c) +
           " FROM CUENTASAUXILIARES"
           " LEFT JOIN GRUPOSGASTOSINGRESOS ON CUENTASAUXILIARES.ED_ID_GRUPOGASTOS_CTA = "
           "GRUPOSGASTOSINGRESOS.IDGRUPOSGASTOSINGRESOS_GAST"
           " LEFT JOIN SUBGRUPOSGASTOSINGRESOS ON CUENTASAUXILIARES.ED_ID_SUBGRUPOGASTOS_CTA = "
           "SUBGRUPOSGASTOSINGRESOS.IDSUBGRUPOSGASTOSINGRESOS_SUBG"
           " WHERE CUENTASAUXILIARES.IDCUENTASAUXILIARES_CTA = :PARIDCUENTASAUXILIARES";
}

// The WHERE on P turns the LEFT JOIN into a filter. Only ledger accounts with a permission row for
// :PARUSUARIO whose TIPOPERMISO_PCTAS is not '3' appear.
std::string tCuentasMayor() {
    return "SELECT MAY.IDCUENTASMAYOR_MAY, MAY.CODIGO_MAY, MAY.NOMBRE_MAY, "
           "MAY.ID_GRUPOGASTOS_MAY, MAY.ID_SUBGRUPOGASTOS_MAY,"
           " G.CODIGO_GAST AS CODIGOGRUPO, G.NOMBRE_GAST AS NOMBREGRUPO,"
           " SG.CODIGO_SUBG AS CODIGOSUBGRUPO, SG.NOMBRE_SUBG AS NOMBRESUBGRUPO, SG.CUENTA_SUBG"
           " FROM CUENTASMAYOR MAY"
           " LEFT JOIN PERMUSUARIO_CTAS P ON MAY.CODIGO_MAY = P.CUENTA_PCTAS"
           " LEFT JOIN GRUPOSGASTOSINGRESOS G ON MAY.ID_GRUPOGASTOS_MAY = "
           "G.IDGRUPOSGASTOSINGRESOS_GAST"
           " LEFT JOIN SUBGRUPOSGASTOSINGRESOS SG ON MAY.ID_SUBGRUPOGASTOS_MAY = "
           "SG.IDSUBGRUPOSGASTOSINGRESOS_SUBG"
           " WHERE P.ID_USUARIO_PCTAS = :PARUSUARIO AND P.TIPOPERMISO_PCTAS <> '3'"
           " ORDER BY MAY.CODIGO_MAY";
}

// Returns one row of sums over every auxiliary account whose code starts with :PARCODIGO.
std::string qAcumuladosCuentasMayor() {
    std::vector<std::string> c;
    for (std::string_view s : {"INICIALDEBE", "INICIALHABER"})
        c.push_back("SUM(CTA." + std::string(s) + "_CTA) AS " + std::string(s));
    for (int m = 1; m <= 12; ++m)
        for (std::string_view lado : {"DEBE", "HABER"})
            c.push_back("SUM(CTA." + mes(m) + std::string(lado) + "_CTA) AS " + mes(m) +
                        std::string(lado));
    for (std::string_view s : {"CIERREDEBE", "CIERREHABER", "SALDONMENOS1DEBE", "SALDONMENOS1HABER",
                               "SALDONMENOS2DEBE", "SALDONMENOS2HABER"})
        c.push_back("SUM(CTA." + std::string(s) + "_CTA) AS " + std::string(s));
    // SALDOMESnn is that month's debit minus credit: MES01DEBE 100 and MES01HABER 40 give
    // SALDOMES01 60.
    for (int m = 1; m <= 12; ++m)
        c.push_back("SUM(CTA." + mes(m) + "DEBE_CTA - CTA." + mes(m) + "HABER_CTA) AS SALDO" +
                    mes(m));
    // Unlike totalesAnuales, these totals cover only the twelve months and leave out opening and
    // closing amounts.
    for (std::string_view lado : {"DEBE", "HABER"}) {
        std::string e = "SUM(";
        for (int m = 1; m <= 12; ++m)
            e += (m > 1 ? " + CTA." : "CTA.") + mes(m) + std::string(lado) + "_CTA";
        c.push_back(e + ") AS TOTAL" + std::string(lado));
    }
    return "SELECT " + unir(c) +
           " FROM CUENTASAUXILIARES CTA WHERE CTA.CODIGO_CTA STARTING WITH :PARCODIGO";
}

}  // namespace

// Members a provider does not name keep their defaults.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
const std::vector<DefinicionProveedor>& proveedoresDatosPlan() {
    // The qMayor providers and qConsultaProvider carry only a name, so the client sends the
    // statement and nothing is written. tCuentasAuxMantenimientoProvider never writes the two
    // ED_ID columns. It also matches rows on group columns and totals re-read with
    // PARIDCUENTASAUXILIARES set to the row's key.
    static const std::vector<DefinicionProveedor> lista = {
        {.nombre = "qMayor1Provider"},
        {.nombre = "qMayor2Provider"},
        {.nombre = "qMayor3Provider"},
        {.nombre = "qMayor4Provider"},
        {.nombre = "qMayor5Provider"},
        {.nombre = "qMayor6Provider"},
        {.nombre = "qConsultaProvider"},
        {.nombre = "qCuentasAuxiliaresProvider",
         .sql = qCuentasAuxiliares(),
         .tabla = "CUENTASAUXILIARES",
         .claves = {"IDCUENTASAUXILIARES_CTA"}},
        {.nombre = "tCuentasAuxMantenimientoProvider",
         .sql = tCuentasAuxMantenimiento(),
         .tabla = "CUENTASAUXILIARES",
         .claves = {"IDCUENTASAUXILIARES_CTA"},
         .soloLectura = {"ED_ID_GRUPOGASTOS_CTA", "ED_ID_SUBGRUPOGASTOS_CTA"},
         .compararTambien = {"ED_ID_GRUPOGASTOS_CTA", "ED_ID_SUBGRUPOGASTOS_CTA", "CODIGOGRUPO",
                             "NOMBREGRUPO", "CODIGOSUBGRUPO", "NOMBRESUBGRUPO", "TOTALHABER",
                             "TOTALDEBE"},
         .parametroFila = "PARIDCUENTASAUXILIARES"},
        {.nombre = "qUltimasCuentasProvider",
         .sql = "SELECT CODIGO_CTA, NOMBRE_CTA FROM CUENTASAUXILIARES WHERE CODIGO_CTA LIKE "
                ":PREFIJO || '%' ORDER BY CODIGO_CTA"},
        {.nombre = "tCuentasMayorProvider",
         .sql = tCuentasMayor(),
         .tabla = "CUENTASMAYOR",
         .claves = {"IDCUENTASMAYOR_MAY"}},
        {.nombre = "qModoConsultaMayorProvider",
         .sql = "SELECT * FROM PRSELECCIONARSALDOSCUENTASMAYOR(:PARUSUARIO)"},
        {.nombre = "qAcumuladosCuentasMayorProvider", .sql = qAcumuladosCuentasMayor()},
        {.nombre = "tDatosAuxiliaresProvider",
         .sql = "SELECT " + unir(prefijar("DAT", kColumnasDatosAuxiliares)) +
                " FROM DATOSAUXILIARES DAT WHERE DAT.ID_CUENTASAUXILIARES_DAT = "
                ":PARIDCUENTAAUXILIAR",
         .tabla = "DATOSAUXILIARES",
         .claves = {"IDDATOSAUXILIARES_DAT"}},
    };
    return lista;
}

#pragma GCC diagnostic pop

}  // namespace ledra::service
