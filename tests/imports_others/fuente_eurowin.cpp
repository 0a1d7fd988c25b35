/*
 * Writes a Eurowin test source: a container table naming each table, plus tables in the Visual
 * FoxPro layout whose rows are given as text. EscribirEurowin writes the container and a fixed
 * data set of two companies, six accounts, a customer, a supplier, journal rows and VAT rows. It
 * can hand each table to a callback before writing it. TablaEurowin and ContenedorEurowin can also
 * be called on their own to overwrite one table or the container, which is how the tests build
 * faulty sources.
 */
#include "fuente_eurowin.h"

namespace ledra::test {

namespace fs = std::filesystem;
using dbf_prueba::Campo;

namespace {
// Journal layout, exposed through CamposAsientosEurowin so tests can write their own journal rows
// with it.
const std::vector<Campo> kAsientos = {
    {"EMPRESA", 'C', 2},   {"NUMERO", 'N', 8},   {"LINEA", 'N', 4},       {"TIPO", 'C', 1},
    {"FECHA", 'D', 8},     {"CUENTA", 'C', 12},  {"DEFINICION", 'C', 40}, {"DEBE", 'N', 14, 2},
    {"HABER", 'N', 14, 2}, {"FACTURA", 'C', 10}, {"ASI", 'C', 12}};
// One layout shared by the output-VAT (ivareper) and input-VAT (ivasopor) tables.
const std::vector<Campo> kIva = {
    {"EMPRESA", 'C', 2},       {"ASI", 'C', 12},          {"NUMFRA", 'C', 10},
    {"CUENTA", 'C', 12},       {"FECHA", 'D', 8},         {"TIPO_IVA", 'C', 2},
    {"PORCEN_IVA", 'N', 6, 2}, {"PORCEN_REC", 'N', 6, 2}, {"BIMPO", 'N', 14, 2},
    {"IVA", 'N', 14, 2},       {"RECARGO", 'N', 14, 2},   {"COMUNITARI", 'L', 1}};
// One layout shared by the customer and supplier tables.
const std::vector<Campo> kTerceros = {
    {"CODIGO", 'C', 12},    {"CONTRAPAR", 'C', 12}, {"RECARGO", 'L', 1},
    {"CIF", 'C', 15},       {"NOMBRE", 'C', 60},    {"DIRECCION", 'C', 60},
    {"POBLACION", 'C', 30}, {"PROVINCIA", 'C', 30}, {"CODPOST", 'C', 5}};

}  // namespace

const std::vector<Campo>& CamposAsientosEurowin() {
    return kAsientos;
}

// A Visual FoxPro table of the container, every column text of its width
// but the numbers (N) and the dates (D, yyyymmdd) and logicals (L).
void TablaEurowin(const fs::path& dir, const std::string& nombre, std::vector<Campo> campos,
                  const std::vector<std::vector<std::string>>& filas) {
    dbf_prueba::Tabla t;
    t.version = 0x30;
    // Points each table at gestion.dbc, the container ContenedorEurowin writes into the same
    // directory.
    t.backlink = "gestion.dbc";
    t.campos = std::move(campos);
    for (const auto& f : filas) {
        std::vector<std::string> v;
        // Value i of a row goes to column i; only N values are reformatted to the column's width
        // through dbf_prueba::numero, so dates must already be yyyymmdd and logicals T or F.
        for (std::size_t i = 0; i < f.size(); ++i)
            v.push_back(t.campos[i].tipo == 'N' ? dbf_prueba::numero(f[i], t.campos[i].longitud)
                                                : f[i]);
        t.registros.push_back({false, v});
    }
    dbf_prueba::escribir(dir / (nombre + ".dbf"), dbf_prueba::bytes(t));
}

void ContenedorEurowin(const fs::path& dir, const std::vector<std::string>& tablas) {
    dbf_prueba::Tabla t;
    t.version = 0x30;
    t.campos = {{"OBJECTID", 'I', 4}, {"OBJECTTYPE", 'C', 10}, {"OBJECTNAME", 'C', 128}};
    t.registros.push_back({false, {dbf_prueba::le32(1), "Database", "Database"}});
    std::uint32_t id = 2;
    for (const auto& n : tablas)
        t.registros.push_back({false, {dbf_prueba::le32(id++), "Table", n}});
    dbf_prueba::escribir(dir / "gestion.dbc", dbf_prueba::bytes(t));
}

void EscribirEurowin(const fs::path& dir, const TablaVista& tambien) {
    auto t = [&](const std::string& nombre, std::vector<Campo> campos,
                 const std::vector<std::vector<std::string>>& filas) {
        // The callback sees the columns before they are moved into TablaEurowin, so this order has
        // to stay.
        if (tambien)
            tambien(nombre, campos, filas);
        TablaEurowin(dir, nombre, std::move(campos), filas);
    };
    // The container names all seven tables; a test can rewrite it with fewer names to make a table
    // missing.
    ContenedorEurowin(
        dir, {"empresa", "cuentas", "clientes", "proveed", "asientos", "ivareper", "ivasopor"});
    t("empresa", {{"CODIGO", 'C', 2}, {"NOMBRE", 'C', 40}},
      {{"01", "EMPRESA UNO"}, {"02", "EMPRESA DOS"}});
    t("cuentas", {{"CODIGO", 'C', 12}, {"NOMBRE", 'C', 40}},
      {{"43000001", "CLIENTE UNO"},
       {"40000001", "PROVEEDOR UNO"},
       {"47700000", "IVA REPERCUTIDO"},
       {"70000000", "VENTAS"},
       {"57200000", "BANCO"},
       {"12900000", "RESULTADO"}});
    t("clientes", kTerceros,
      {{"43000001", "70000000", "T", "B11111111", "CLIENTE UNO S.L.", "CALLE 1", "SORIA", "SORIA",
        "42001"}});
    t("proveed", kTerceros, {{"40000001", "60000000", "F", "", "PROVEEDOR UNO", "", "", "", ""}});
    // TIPO 1 marks the opening, 0 ordinary lines, 2 regularisation and 3 closing; company 02 has
    // its own row with entry number 2, and ASI is the link that VAT rows use to reach the journal
    // entry (A2 balances 242 against 200 + 42).
    t("asientos", kAsientos,
      {{"01", "1", "1", "1", "20260101", "57200000", "APERTURA", "1000", "0", "", "A1"},
       {"01", "1", "2", "1", "20260101", "12900000", "APERTURA", "0", "1000", "", "A1"},
       {"01", "2", "1", "0", "20260110", "43000001", "FRA 7", "242", "0", "7", "A2"},
       {"01", "2", "2", "0", "20260110", "70000000", "FRA 7", "0", "200", "7", "A2"},
       {"01", "2", "3", "0", "20260110", "47700000", "FRA 7", "0", "42", "7", "A2"},
       {"02", "2", "1", "0", "20260110", "43000001", "OTRA", "5", "0", "", "B2"},
       {"01", "3", "1", "2", "20261231", "70000000", "REGUL", "200", "0", "", "A3"},
       {"01", "3", "2", "2", "20261231", "12900000", "REGUL", "0", "200", "", "A3"},
       {"01", "4", "1", "3", "20261231", "12900000", "CIERRE", "1200", "0", "", "A4"},
       {"01", "4", "2", "3", "20261231", "57200000", "CIERRE", "0", "1200", "", "A4"}});
    // Two VAT rows of invoice 7 on the same line, and one of an
    // invoice without journal line.
    t("ivareper", kIva,
      {{"01", "A2", "7", "43000001", "20260110", "03", "21", "0", "100", "21", "0", "F"},
       {"01", "A2", "7", "43000001", "20260110", "03", "21", "0", "100", "21", "0", "F"},
       {"01", "A9", "99", "43000001", "20260115", "03", "21", "0", "50", "10.5", "0", "F"}});
    // The input-VAT table is written with its columns but no rows, so it exists and is empty.
    t("ivasopor", kIva, {});
}

}  // namespace ledra::test
