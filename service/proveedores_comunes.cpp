/*
 * Builds the SQL statements and the named providers of TDatosComunes over LIBROIVA and its bases,
 * LIBROIVA_SII submissions, INMOVILIZADO, LIBROCAJA, VISOR_FORMULARIOS and FILTROSBUSQUEDAS. The
 * builders in the anonymous namespace make column lists from shared constants and join the latest
 * submission through ultimoEnvio. proveedoresDatosComunes calls them once, when it first fills its
 * static list. qLibroIva and tLibroIva share columnasEntrada and kJoinsEntrada, so the grouped
 * list and the single-entry read return the same entry columns, and tLibroIvaProvider re-reads
 * rows with tLibroIva to compare them.
 */
#include <string_view>

#include "service/proveedor.h"
#include "service/sql_texto.h"

namespace ledra::service {

namespace {

// The latest immediate-reporting record of a row: S joined on the row's key,
// and only the submission with the greatest key among those of that row.
std::string ultimoEnvio(std::string_view columnaEnvio, std::string_view claveFila) {
    // The join is LEFT, so rows without any submission still appear with every S column null, and
    // the subquery keeps only the submission with the greatest IDLIBROIVA_SII for that key. For
    // example, ultimoEnvio("ID_LIBROIVA_SII", "LIBROIVA.IDLIBROIVA_LIVA") joins on
    // LIBROIVA.IDLIBROIVA_LIVA = S.ID_LIBROIVA_SII and on S.IDLIBROIVA_SII being that maximum. The
    // text starts with "LEFT JOIN" and no space, so each caller must end the preceding text with a
    // space.
    return "LEFT JOIN LIBROIVA_SII S ON (" + std::string(claveFila) + " = S." +
           std::string(columnaEnvio) +
           " AND S.IDLIBROIVA_SII = (SELECT MAX(S2.IDLIBROIVA_SII) FROM LIBROIVA_SII S2 WHERE S2." +
           std::string(columnaEnvio) + " = " + std::string(claveFila) + "))";
}

// qLibroIva and tLibroIva (through columnasEntrada), qInmovilizado and qCobrosPagosRECC take these
// from S. tLibroIvaProvider lists the same six names in compararTambien, so a change here must be
// made there too.
const std::vector<std::string_view> kColumnasEnvio = {"REC_CSV_SII",
                                                      "REC_ESTADO_SII",
                                                      "REC_NIFPRESENTADOR_SII",
                                                      "TIPOCOMUNICACION_SII",
                                                      "REC_FECHAPRESENTACION_SII",
                                                      "REC_DESCRIPCIONERROR_SII"};

// Every name here also goes into qLibroIva's GROUP BY, so adding a column adds it to the grouping.
const std::vector<std::string_view> kColumnasLibroIva = {
    "SERIE_LIVA",
    "NUMERO_LIVA",
    "FECHAFACTURA_LIVA",
    "TOTALFACTURA_LIVA",
    "FECHAALTA_LIVA",
    "NOMBRECUENTA_LIVA",
    "BASERETENCION_LIVA",
    "PORCENTAJERETENCION_LIVA",
    "IMPORTERETENCION_LIVA",
    "NIF_LIVA",
    "NOMBRE_LIVA",
    "CLAVEOPERACION_LIVA",
    "CLAVE_IDENT_PAIS_RESI_LIVA",
    "CODIGOPAIS_LIVA",
    "NUM_IDENT_PAIS_RESI_LIVA",
    "NUMEROORDEN_LIVA",
    "ID_CUENTAAUXILIAR_LIVA",
    "ID_DIARIO_LIVA",
    "RECARGOSN_LIVA",
    "SITUACION_INMUEBLE_LIVA",
    "REFERENCIA_CATASTRAL_LIVA",
    "ESCRITERIOCAJASN_LIVA",
    "IMPORTE_COBRADO_PAGADO_LIVA",
    "COBRADA_PAGADASN_LIVA",
    "TIPOFACTURA_LIVA",
    "FECHAOPERACION_LIVA",
    "DESCRIPCION_LIVA",
    "IDLIBROIVA_LIVA",
    "OPERACION_NO_SUJETA_LIVA",
    "NUMERODUA_LIVA",
    "FECHAREGISTROCONTABLEDUA_LIVA",
    "SOPOR_REPER_LIVA",
    "CLAVE_REG_ESPECIAL_TRANSC_LIVA",
    "ID_MODELO303_LIVA",
    "PERIODOLIQUIDACION_LIVA",
    "EMITIDA_POR_TERCEROS_SN_LIVA",
};

// COALESCE turns a null part into empty text, so one missing part does not null the whole value:
// series 'A' with a null number gives 'A'.
constexpr std::string_view kSerieNumero =
    "CAST(COALESCE(LIBROIVA.SERIE_LIVA, '') || COALESCE(LIBROIVA.NUMERO_LIVA, '') AS "
    "VARCHAR(39))";

// The entry's columns without the sums, as qLibroIva and tLibroIva return them.
std::vector<std::string> columnasEntrada() {
    // Clients receive the columns in this order: entry columns, SERIENUMERO, the two
    // MODELO303_RECC period columns, the account code, then the six submission columns.
    std::vector<std::string> c = prefijar("LIBROIVA", kColumnasLibroIva);
    // The alias follows " AS " so that qLibroIva can cut it off again for its GROUP BY.
    c.push_back(std::string(kSerieNumero) + " AS SERIENUMERO");
    c.push_back("M.PERIODO_303");
    c.push_back("M.PERIODOTIPO_303");
    c.push_back("C.CODIGO_CTA");
    for (auto s : prefijar("S", kColumnasEnvio))
        c.push_back(s);
    return c;
}

// The account join is INNER, so an entry whose account matches no CUENTASAUXILIARES row is left
// out of both qLibroIva and tLibroIva. Entries without a MODELO303_RECC row keep null period
// columns. The leading and trailing spaces let this text sit between the FROM table and
// ultimoEnvio.
constexpr std::string_view kJoinsEntrada =
    " INNER JOIN CUENTASAUXILIARES C ON LIBROIVA.ID_CUENTAAUXILIAR_LIVA = "
    "C.IDCUENTASAUXILIARES_CTA"
    " LEFT JOIN MODELO303_RECC M ON LIBROIVA.ID_MODELO303_LIVA = M.IDMODELO303_RECC_303 ";

// Lists the entries whose SOPOR_REPER_LIVA equals :PARTIPO, ordered by invoice date, with the sums
// of their deductible bases.
std::string qLibroIva() {
    const std::vector<std::string> agrupadas = columnasEntrada();
    // columnas starts as a copy, which keeps the three sums out of agrupadas: an aggregate must
    // not appear in the grouping.
    std::vector<std::string> columnas = agrupadas;
    columnas.push_back("SUM(B.BASEIMPONIBLE_BIVA) AS BASEIMPONIBLE_BIVA");
    columnas.push_back("SUM(B.IMPORTEIVA_BIVA) AS IMPORTEIVA_BIVA");
    columnas.push_back("SUM(B.IMPORTERECARGO_BIVA) AS IMPORTERECARGO_BIVA");
    std::vector<std::string> grupo;
    // GROUP BY needs the expression, not the alias, so the text after the last " AS " is dropped.
    // rfind matters here: SERIENUMERO's text holds " AS VARCHAR(39)) AS SERIENUMERO", and find
    // would cut inside the CAST. A column without an alias is used whole.
    for (const auto& c : agrupadas) {
        const auto as = c.rfind(" AS ");
        grupo.push_back(as == std::string::npos ? c : c.substr(0, as));
    }
    // The query starts from BASESLIBROIVA, so an entry appears only if it has at least one base
    // with DEDUCIBLESN_BIVA = 1. The latest submission is joined through the base's entry id.
    return "SELECT " + unir(columnas) +
           " FROM BASESLIBROIVA B INNER JOIN LIBROIVA ON B.ID_LIBROIVA_BIVA = "
           "LIBROIVA.IDLIBROIVA_LIVA" +
           std::string(kJoinsEntrada) + ultimoEnvio("ID_LIBROIVA_SII", "B.ID_LIBROIVA_BIVA") +
           " WHERE LIBROIVA.SOPOR_REPER_LIVA = :PARTIPO AND B.DEDUCIBLESN_BIVA = 1"
           " AND LIBROIVA.TIPOX_LIVA = 0 GROUP BY " +
           unir(grupo) + " ORDER BY LIBROIVA.FECHAFACTURA_LIVA";
}

// Reads one entry by :PARIDLIBROIVA with qLibroIva's columns but no sums. Because it starts from
// LIBROIVA, an entry with no bases is still found, and side and TIPOX_LIVA are not filtered.
std::string tLibroIva() {
    return "SELECT " + unir(columnasEntrada()) + " FROM LIBROIVA" + std::string(kJoinsEntrada) +
           ultimoEnvio("ID_LIBROIVA_SII", "LIBROIVA.IDLIBROIVA_LIVA") +
           " WHERE LIBROIVA.IDLIBROIVA_LIVA = :PARIDLIBROIVA";
}

// A base whose ID_TABLAIVA_BIVA matches no TABLAIVA row is left out by the INNER JOIN.
std::string qBasesLibroIva() {
    return "SELECT " +
           unir(prefijar("B", {"IDBASESLIBROIVA_BIVA",
                               "ID_LIBROIVA_BIVA",
                               "ID_TABLAIVA_BIVA",
                               "LINEA_BIVA",
                               "BASEIMPONIBLE_BIVA",
                               "PORCENTAJEIVA_BIVA",
                               "PORCENTAJERECARGO_BIVA",
                               "IMPORTEIVA_BIVA",
                               "IMPORTERECARGO_BIVA",
                               "CLASEIVA_BIVA",
                               "RECARGOSN_BIVA",
                               "CUENTAIVABASE_BIVA",
                               "CUENTARECARGO_BIVA",
                               "INVERSIONSN_BIVA",
                               "FECHAALTA_BIVA",
                               "FECHAMODIFICACION_BIVA",
                               "DEDUCIBLESN_BIVA",
                               "CONTRAPARTIDA_BIVA",
                               "CUENTAIVACEE_BIVA",
                               "BLOQUEADOSN_BIVA",
                               "BIEN_O_SERVICIO_BIVA",
                               "ESCRITERIOCAJASN_BIVA",
                               "IMPORTE_COBRADO_PAGADO_BIVA",
                               "COBRADA_PAGADASN_BIVA",
                               "CAUSAEXENCION_BIVA"})) +
           ", TI.CODIGO_IVA FROM BASESLIBROIVA B INNER JOIN TABLAIVA TI ON B.ID_TABLAIVA_BIVA = "
           "TI.IDTABLAIVA_IVA WHERE B.ID_LIBROIVA_BIVA = :PARIDLIBROIVA ORDER BY B.LINEA_BIVA";
}

// Every submission of one entry, newest FECHAALTA_SII first, not only the latest one that
// ultimoEnvio picks.
std::string qLibroIvaSII() {
    return "SELECT " +
           unir(prefijar("", {"IDLIBROIVA_SII",
                              "ID_LIBROIVA_SII",
                              "ID_DIARIO_SII",
                              "SERIENUMERO_SII",
                              "REC_CSV_SII",
                              "REC_ESTADO_SII",
                              "REC_NIFPRESENTADOR_SII",
                              "REC_FECHAPRESENTACION_SII",
                              "REC_DESCRIPCIONERROR_SII",
                              "NIF_COBROMETALICO_SII",
                              "TIPOCOMUNICACION_SII",
                              "TIPOOPERACION_SII",
                              "FECHAALTA_SII",
                              "FECHAMODIFICACION_SII",
                              "USUARIOALTA_SII",
                              "USUARIOMODIFICACION_SII",
                              "XML_ENVIADO_SII",
                              "XML_RECIBIDO_SII",
                              "ID_INMOVILIZADO_SII",
                              "ID_LIBROCAJA_SII"})) +
           " FROM LIBROIVA_SII WHERE ID_LIBROIVA_SII = :PARID ORDER BY FECHAALTA_SII DESC";
}

std::string qLibroIvaREC() {
    return "SELECT " +
           unir(prefijar(
               "", {"IDLIBROIVA_REC", "ID_LIBROIVA_REC", "TIPORECTIFICADA_REC",
                    "FACTURARECITIFICATIVA_REC", "FECHAFACTURARECITIFICATIVA_REC",
                    "DESCRIPCIONRECTIFICADA_REC", "BASERECTIFICADA_REC", "CUOTARECTIFICADA_REC",
                    "CUOTARECARGORECTIFICADO_REC", "FECHAALTA_REC", "FECHAMODIFICACION_REC",
                    "USUARIOALTA_REC", "USUARIOMODIFICACION_REC"})) +
           " FROM LIBROIVA_REC WHERE ID_LIBROIVA_REC = :PARIDLIBROIVA";
}

// Lists every asset by code with its latest submission. Assets without a submission keep null S
// columns.
std::string qInmovilizado() {
    std::vector<std::string> c = prefijar("INM", {"IDINMOVILIZADO_INM",
                                                  "CODIGO_INM",
                                                  "NOMBRE_INM",
                                                  "CUENTAPROVEEDOR_INM",
                                                  "NOMBREPROVEEDOR_INM",
                                                  "NIF_INM",
                                                  "SERIENUMEROFACTURA_INM",
                                                  "CLAVE_IDENT_PAIS_RESI_INM",
                                                  "CODIGOPAIS_INM",
                                                  "NUM_IDENT_PAIS_RESI_INM",
                                                  "FECHACOMPRA_INM",
                                                  "PRECIOCOMPRA_INM",
                                                  "BIENUSADO_SN_INM",
                                                  "VALORRESIDUAL_INM",
                                                  "ANYOSVIDAUTIL_INM",
                                                  "PERIODOAMORTIZACION_INM",
                                                  "TIPOAMORTIZACION_INM",
                                                  "PORCENTAJEAMORTIZACION_INM",
                                                  "CUOTAFIJAAMORTIZADA_INM",
                                                  "VALORACTUAL_INM",
                                                  "FECHAULTIMAAMORTIZACION_INM",
                                                  "ULTIMACUOTAAMORTIZADA_INM",
                                                  "TOTALAMORTIZADO_INM",
                                                  "FECHABAJA_INM",
                                                  "IMPORTEBAJA_INM",
                                                  "MOTIVOBAJA_INM",
                                                  "PORCENTAJEMAX_INM",
                                                  "ANYOSMAX_INM"});
    // Null when the asset has no submission.
    c.push_back("S.ID_INMOVILIZADO_SII");
    for (auto s : prefijar("S", kColumnasEnvio))
        c.push_back(s);
    return "SELECT " + unir(c) + " FROM INMOVILIZADO INM " +
           ultimoEnvio("ID_INMOVILIZADO_SII", "INM.IDINMOVILIZADO_INM") +
           " ORDER BY INM.CODIGO_INM";
}

// Filtered only on USUARIOALTA. PUBLICO is returned but plays no part in the filter.
std::string Visor() {
    return "SELECT " +
           unir(prefijar("", {"IDVISOR_FORMULARIOS",
                              "FECHAALTA",
                              "FECHAMODIFICACION",
                              "USUARIOALTA",
                              "USUARIOMODIFICACION",
                              "PUBLICO",
                              "FORMULARIO",
                              "POSICION_LEFT",
                              "POSICION_TOP",
                              "POSICION_HEIGHT",
                              "POSICION_WIDTH",
                              "VISIBLE",
                              "PROGRAMA",
                              "NOMBRE",
                              "CAPTION",
                              "FONT_COLOR",
                              "FONT_NAME",
                              "FONT_STYLE",
                              "FONT_SIZE",
                              "COLOR",
                              "PARENT",
                              "DISABLE_THEMES",
                              "STYLE_ELEMENTS",
                              "EMPRESA"})) +
           " FROM VISOR_FORMULARIOS WHERE USUARIOALTA = :PARIDUSUARIO";
}

// Returns one row: the debit plus credit of DIARIO rows whose cash account starts with '430' and
// whose auxiliary data has :PARNIF as its NIF or as its foreign identifier. With no matching rows,
// SQL SUM gives null, not zero. The INNER JOIN on DA uses C's key, so rows whose account is not
// found drop out despite the LEFT JOIN.
std::string qCobrosMetalico() {
    return "SELECT SUM(D.IMPORTEDEBE_DIA + D.IMPORTEHABER_DIA) AS TOTALCOBRADO FROM DIARIO D"
           " LEFT JOIN CUENTASAUXILIARES C ON D.CUENTACOBROMETALICO_DIA = C.CODIGO_CTA"
           " INNER JOIN DATOSAUXILIARES DA ON C.IDCUENTASAUXILIARES_CTA = "
           "DA.ID_CUENTASAUXILIARES_DAT"
           " WHERE D.CUENTACOBROMETALICO_DIA STARTING WITH '430'"
           " AND (DA.NIF_DAT = :PARNIF OR DA.NUM_IDENT_PAIS_RESI_DAT = :PARNIF)"
           " AND D.TIPOX_DIA = 0";
}

// Using the same list c for SELECT and GROUP BY yields one row per distinct combination. The WHERE
// on LIVA drops submissions without a matching entry, because a null SOPOR_REPER_LIVA never equals
// 'R'.
std::string qLibroMetalico() {
    const std::string c =
        "LIVA.NIF_LIVA, LIVA.NUM_IDENT_PAIS_RESI_LIVA, LIVA.NOMBRE_LIVA, CTA.CODIGO_CTA, "
        "LIVA.CLAVE_IDENT_PAIS_RESI_LIVA, LIVA.CODIGOPAIS_LIVA";
    return "SELECT " + c +
           " FROM LIBROIVA_SII SII LEFT JOIN LIBROIVA LIVA ON SII.ID_LIBROIVA_SII = "
           "LIVA.IDLIBROIVA_LIVA LEFT JOIN CUENTASAUXILIARES CTA ON LIVA.ID_CUENTAAUXILIAR_LIVA = "
           "CTA.IDCUENTASAUXILIARES_CTA WHERE LIVA.SOPOR_REPER_LIVA = 'R' GROUP BY " +
           c;
}

// DIARIO and CUENTASAUXILIARES are INNER JOINs, so a cash-book row missing either is left out.
// DATOSAUXILIARES is LEFT, so its columns may be null.
std::string qCobrosPagosRECC() {
    std::vector<std::string> c = prefijar(
        "LCAJA",
        {"SERIE_LCAJA", "NUMERO_LCAJA", "ID_CUENTAAUXILIAR_LCAJA", "ES_IRPF_SN_LCAJA",
         "FECHACOBRO_LCAJA", "FECHAFACTURA_LCAJA", "MEDIOCOBROPAGO_LCAJA", "CUENTABANCARIA_LCAJA",
         "TOTALFACTURA_LCAJA", "BASEIMPONIBLE_LCAJA", "PORCENTAJEIVA_LCAJA", "IMPORTEIVA_LCAJA",
         "PORCENTAJERECARGO_LCAJA", "IMPORTERECARGO_LCAJA", "TOTALIMPORTE_LCAJA",
         "IMPORTERETENCION_LCAJA", "IDLIBROCAJA_LCAJA", "ID_LIBROIVA_LCAJA", "ID_DIARIO_LCAJA"});
    c.push_back("DIA.DOCUMENTO_DIA");
    for (auto s : prefijar("DAT", {"CODIGOPAIS_DAT", "CLAVE_IDENT_PAIS_RESI_DAT",
                                   "NUM_IDENT_PAIS_RESI_DAT", "NIF_DAT", "NOMBRE_DAT"}))
        c.push_back(s);
    c.push_back("CTA.CODIGO_CTA");
    c.push_back("CTA.NOMBRE_CTA");
    for (auto s : prefijar("S", kColumnasEnvio))
        c.push_back(s);
    // Null when the cash-book row has no submission.
    c.push_back("S.ID_LIBROCAJA_SII");
    return "SELECT " + unir(c) +
           " FROM LIBROCAJA LCAJA INNER JOIN DIARIO DIA ON LCAJA.ID_DIARIO_LCAJA = DIA.IDDIARIO_DIA"
           " INNER JOIN CUENTASAUXILIARES CTA ON LCAJA.ID_CUENTAAUXILIAR_LCAJA = "
           "CTA.IDCUENTASAUXILIARES_CTA"
           " LEFT JOIN DATOSAUXILIARES DAT ON LCAJA.ID_CUENTAAUXILIAR_LCAJA = "
           "DAT.ID_CUENTASAUXILIARES_DAT " +
           ultimoEnvio("ID_LIBROCAJA_SII", "LCAJA.IDLIBROCAJA_LCAJA") +
           " WHERE LCAJA.SOPOR_REPER_LCAJA = :PARTIPO";
}

// Returns every filter with PRIVADO = 0 plus the private filters created by :USUARIO. User names
// come through LEFT JOINs, so a filter whose user row is gone keeps null names.
// NOMBRETABLAACTUACION is the same constant VARCHAR(20) on every row.
std::string tFiltrosBusquedas() {
    return "SELECT " +
           unir(prefijar("FILTROS",
                         {"CAMPOSORDENACION", "CAMPOSSELECCIONADOS", "CLAUSULAWHERE",
                          "COLUMNASGRIDVISUALIZAR", "FECHAALTA", "FECHAMODIFICACION",
                          "FILTRODEFECTO", "IDFILTROSBUSQUEDAS", "NOMBREFILTRO", "NOMBREQUERY",
                          "OBSERVACIONES", "PRIVADO", "USUARIOALTA", "USUARIOMODIFICACION"})) +
           ", UALTA.USUARIO AS NOMBREUSUARIOALTA, UMOD.USUARIO AS NOMBREUSUARIOMODIFICACION,"
           " CAST('' AS VARCHAR(20)) AS NOMBRETABLAACTUACION"
           " FROM FILTROSBUSQUEDAS FILTROS"
           " LEFT JOIN USUARIOS UALTA ON FILTROS.USUARIOALTA = UALTA.IDUSUARIOS"
           " LEFT JOIN USUARIOS UMOD ON FILTROS.USUARIOMODIFICACION = UMOD.IDUSUARIOS"
           " WHERE FILTROS.PRIVADO = 0 OR (FILTROS.PRIVADO = 1 AND FILTROS.USUARIOALTA = :USUARIO)"
           " ORDER BY FILTROS.NOMBREFILTRO, FILTROS.NOMBREQUERY";
}

}  // namespace

// Members a provider does not name keep their defaults.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
const std::vector<DefinicionProveedor>& proveedoresDatosComunes() {
    // C++ runs this initialization once, even with concurrent first callers. Designated
    // initializers must follow DefinicionProveedor's member order. Entries with only a name have
    // no statement and no table: the client sends the statement and nothing is written back.
    // qEmpresaProvider names no key, so the key of EMPRESAS identifies its rows.
    static const std::vector<DefinicionProveedor> lista = {
        {.nombre = "qConsultaProvider"},
        {.nombre = "qEmpresaProvider", .sql = "SELECT * FROM EMPRESAS", .tabla = "EMPRESAS"},
        {.nombre = "qLibroIvaProvider",
         .sql = qLibroIva(),
         .tabla = "LIBROIVA",
         .compararTodas = true},
        {.nombre = "qBasesLibroIvaProvider",
         .sql = qBasesLibroIva(),
         .tabla = "BASESLIBROIVA",
         .claves = {"IDBASESLIBROIVA_BIVA"}},
        {.nombre = "qLibroIvaSIIProvider",
         .sql = qLibroIvaSII(),
         .tabla = "LIBROIVA_SII",
         .claves = {"ID_LIBROIVA_SII", "IDLIBROIVA_SII"}},
        {.nombre = "qLibroIvaRECProvider",
         .sql = qLibroIvaREC(),
         .tabla = "LIBROIVA_REC",
         .claves = {"IDLIBROIVA_REC"}},
        {.nombre = "qInmovilizadoProvider",
         .sql = qInmovilizado(),
         .tabla = "INMOVILIZADO",
         .claves = {"IDINMOVILIZADO_INM"}},
        {.nombre = "qVisorProvider"},
        {.nombre = "VisorProvider",
         .sql = Visor(),
         .tabla = "VISOR_FORMULARIOS",
         .claves = {"IDVISOR_FORMULARIOS"},
         .esperarBloqueos = true},
        {.nombre = "qCobrosMetalicoProvider",
         .sql = qCobrosMetalico(),
         .esperarBloqueos = true,
         .cambiosSinEfecto = true},
        {.nombre = "qLibroMetalicoProvider", .sql = qLibroMetalico()},
        {.nombre = "qCobrosPagosRECCProvider",
         .sql = qCobrosPagosRECC(),
         .tabla = "LIBROCAJA",
         .claves = {"IDLIBROCAJA_LCAJA"},
         .esperarBloqueos = true},
        {.nombre = "tLibroIvaProvider",
         .sql = tLibroIva(),
         .tabla = "LIBROIVA",
         .compararTodas = true,
         .compararTambien = {"CODIGO_CTA", "REC_CSV_SII", "REC_ESTADO_SII",
                             "REC_NIFPRESENTADOR_SII", "TIPOCOMUNICACION_SII",
                             "REC_FECHAPRESENTACION_SII", "REC_DESCRIPCIONERROR_SII"},
         .parametroFila = "PARIDLIBROIVA"},
        {.nombre = "tFiltrosBusquedasProvider",
         .sql = tFiltrosBusquedas(),
         .tabla = "FILTROSBUSQUEDAS",
         .claves = {"IDFILTROSBUSQUEDAS"},
         .esperarBloqueos = true},
        {.nombre = "kvQueryScanProvider"},
        {.nombre = "kvQueryScanCountProvider"},
    };
    // Every call returns the same static list, so callers may keep the reference.
    return lista;
}

#pragma GCC diagnostic pop

}  // namespace ledra::service
