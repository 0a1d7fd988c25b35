// The spreadsheet export: a workbook written with the project's writer and
// read back by unzipping it and reading the sheet's XML.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "admin/listings/exportacion_xlsx.h"
#include "admin/listings/form_exportacion_excell.h"
#include "admin/shell/interaccion/interaccion_guion.h"
#include "ayudas.h"
#include "components/avance_proceso.h"
#include "db_fixture.h"
#include "entregadas.h"
#include "platform/dataset/ib_query.h"

using namespace ledra;
using namespace ledra::test;

namespace {

// The cells of sheet 1 as "REF:t:value" (t is s for a shared text, n for a
// number), with shared texts resolved.
std::vector<std::string> Celdas(const std::string& xlsx) {
    // unzip -p prints the named archive member to standard output, so the sheet and the
    // shared-text table are read as XML text without unpacking files to disk.
    std::string hoja = Salida("unzip -p '" + xlsx + "' xl/worksheets/sheet1.xml");
    std::string textos = Salida("unzip -p '" + xlsx + "' xl/sharedStrings.xml");
    std::vector<std::string> compartidos;
    // Matches are pushed in document order, so entry n of compartidos is shared text n, which is
    // the index a t="s" cell stores in its value.
    std::regex si("<si><t[^>]*>([^<]*)</t></si>");
    for (auto it = std::sregex_iterator(textos.begin(), textos.end(), si);
         it != std::sregex_iterator(); ++it)
        compartidos.push_back((*it)[1]);
    std::vector<std::string> r;
    // Group 1 is the cell reference, group 2 the remaining attributes and group 4 the content. A
    // self-closing cell leaves group 4 empty, so its value stays "". The lazy .*? stops at the
    // cell's own closing tag.
    std::regex c("<c r=\"([A-Z]+[0-9]+)\"([^>]*?)(/>|>(.*?)</c>)");
    for (auto it = std::sregex_iterator(hoja.begin(), hoja.end(), c); it != std::sregex_iterator();
         ++it) {
        std::string atributos = (*it)[2], dentro = (*it)[4];
        std::smatch v;
        std::string valor;
        if (std::regex_search(dentro, v, std::regex("<v>([^<]*)</v>")))
            valor = v[1];
        // For a shared text the value is an index. For example, "3" becomes compartidos[3]. at()
        // throws if the index is past the table.
        bool texto = atributos.find("t=\"s\"") != std::string::npos;
        if (texto)
            valor = compartidos.at(std::stoul(valor));
        // The leading blank restricts the search to an attribute named exactly s (the style),
        // which is what marks a cell with "*", as in "D2:n*:45382".
        bool estilo = atributos.find(" s=\"") != std::string::npos;
        r.push_back(std::string((*it)[1]) + ":" + (texto ? "s" : "n") + (estilo ? "*" : "") + ":" +
                    valor);
    }
    return r;
}

// Reports cancellation as soon as paso has been called once, so an export is stopped after its
// first step.
class Cancelar final : public AvanceProceso {
  public:
    void iniciar(const std::string&, int) override {}
    void paso() override { ++pasos; }
    void texto(const std::string&) override {}
    bool cancelado() const override { return pasos >= 1; }
    int pasos = 0;
};

TEST(ExportarXlsx, NumbersStayNumbersDatesDatesAndTextsTexts) {
    TempDir dir;
    TablaExportacion t;
    t.Titulos = {"Cuenta", "Descripción", "Saldo", "Fecha", "Asientos"};
    t.Filas = {
        {db::Value("43000001"), db::Value("José María Peñalver"), db::Value(1234.5),
         db::Value(db::DateTime{2024, 3, 31}), db::Value(std::int64_t{12})},
        {db::Value("57200001"), db::Value("Banco <de> \"Castilla\" & Cía"), db::Value(-0.25),
         db::Value(db::DateTime{2024, 12, 31, 23, 59, 59}), db::Value()},
    };
    std::string f = dir.file("saldos.xlsx");
    AvanceNulo nada;
    ASSERT_TRUE(ExportarXlsx(f, t, nada));
    // The null value in the second row writes no cell, so there is no E3 entry. Titles carry a
    // style. 45382 is the serial day of 31/03/2024. 23:59:59 adds 86399/86400 ≈ 0.99998842592 to
    // day 45657. Text entities are compared as stored in the XML, not unescaped.
    EXPECT_EQ(
        Celdas(f),
        (std::vector<std::string>{
            "A1:s*:Cuenta", "B1:s*:Descripción", "C1:s*:Saldo", "D1:s*:Fecha", "E1:s*:Asientos",
            // Account codes stay texts (leading zeros kept); dates are
            // serial numbers with a date format.
            "A2:s:43000001", "B2:s:José María Peñalver", "C2:n:1234.5", "D2:n*:45382", "E2:n:12",
            "A3:s:57200001", "B3:s:Banco &lt;de&gt; \"Castilla\" &amp; Cía", "C3:n:-0.25",
            "D3:n*:45657.99998842592"}));
    std::string hoja = Salida("unzip -p '" + f + "' xl/worksheets/sheet1.xml");
    // The widths follow the longest value of each column.
    EXPECT_NE(hoja.find("<col min=\"2\" max=\"2\" width=\"29."), std::string::npos) << hoja;
    std::string estilos = Salida("unzip -p '" + f + "' xl/styles.xml");
    // Date cells are styled with a day/month/year number format defined in the styles part.
    EXPECT_NE(estilos.find("dd/mm/yyyy"), std::string::npos);
}

TEST(ExportarXlsx, AFailureOrACancelLeavesTheOldFileAlone) {
    TempDir dir;
    std::string f = dir.file("viejo.xlsx");
    // Existing content that a failed export must not replace.
    std::ofstream(f) << "contenido anterior";
    TablaExportacion t;
    t.Titulos = {"A"};
    t.Filas = {{db::Value("1")}, {db::Value("2")}};
    Cancelar cancelar;
    EXPECT_FALSE(ExportarXlsx(f, t, cancelar));
    std::ifstream in(f);
    std::string s;
    std::getline(in, s);
    EXPECT_EQ(s, "contenido anterior");
    // Only the old file is left in the folder, so the cancelled export leaves no other file
    // behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);
    AvanceNulo nada;
    // An unreachable folder raises std::runtime_error rather than returning false.
    EXPECT_THROW(ExportarXlsx(dir.file("no/existe/x.xlsx"), t, nada), std::runtime_error);
}

TEST(ExportarXlsx, TheRowsOfADatasetKeepTheirKinds) {
    TempDir dir;
    // Works on a copy, so the delivered demo database is not changed.
    std::filesystem::copy_file(DemoEntregada() / "Administrador" / "AdministradorLedra7SQL.GDB",
                               dir.file("a.gdb"));
    db::Database bd(dir.file("a.gdb"), sysdbaParams());
    bd.open();
    db::Transaction tr(bd);
    data::IBQuery q(bd, tr);
    q.setSelectSql(
        "SELECT E.CODIGO, E.NOMBRE, J.EJERCICIO, J.MESAPERTURA, J.FECHAINICIO FROM EMPRESAS E "
        "JOIN EJERCICIOS J ON J.ID_EMPRESAS = E.IDEMPRESAS WHERE J.EJERCICIO = \"2023\" "
        "ORDER BY E.CODIGO");
    q.open();
    // Moves off the first record to check that building the table restores the dataset's position.
    q.next();
    // Only the first two columns get the given titles; the rest keep their field names.
    auto t = TablaDeDataSet(q, {"Código", "Empresa"});
    EXPECT_EQ(q.recNo(), 1);  // the position is put back
    ASSERT_EQ(t.Filas.size(), 3u);
    EXPECT_EQ(t.Titulos, (std::vector<std::string>{"Código", "Empresa", "EJERCICIO", "MESAPERTURA",
                                                   "FECHAINICIO"}));
    std::string f = dir.file("empresas.xlsx");
    AvanceNulo nada;
    ASSERT_TRUE(ExportarXlsx(f, t, nada));
    auto celdas = Celdas(f);
    // Five columns by four rows: the title row plus three companies.
    ASSERT_EQ(celdas.size(), 5u * 4u);
    EXPECT_EQ(celdas[5], "A2:s:0001");
    EXPECT_EQ(celdas[6], "B2:s:Comercial Ibérica, S.L.");
    // EJERCICIO comes back as text and MESAPERTURA as a number. FECHAINICIO is a date serial with
    // the date style.
    EXPECT_EQ(celdas[7], "C2:s:2023");
    EXPECT_EQ(celdas[8], "D2:n:1");
    EXPECT_EQ(celdas[9], "E2:n*:44927");  // 01/01/2023

    // Through the export window's work: the progress shown, an error told.
    InteraccionGuion ui;
    // The window is driven through InteraccionGuion, so its progress and notifications can be
    // checked without a user.
    TFormExportacionExcell exportacion(ui);
    EXPECT_TRUE(exportacion.Exportar(q, dir.file("otra.xlsx")));
    EXPECT_EQ(Celdas(dir.file("otra.xlsx")).size(), 5u * 4u);
    EXPECT_FALSE(ui.progresoVisible());
    // A failing export returns false and is reported as one AvisoError whose detail names the
    // path.
    EXPECT_FALSE(exportacion.Exportar(q, dir.file("no/existe/otra.xlsx")));
    ASSERT_EQ(ui.notificaciones("AvisoError").size(), 1u);
    EXPECT_NE(ui.notificaciones("AvisoError")[0].detalle.find("no/existe/otra.xlsx"),
              std::string::npos);
}

}  // namespace
