// The companies and years listing on the demo installation: the query the
// options build, the report written as PDF and read back as text and
// pictures, and the query window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <filesystem>

#include "admin/listings/consulta_listado.h"
#include "admin/listings/form_consulta_listado.h"
#include "admin/listings/listado_ejercicios.h"
#include "ayudas.h"
#include "components/lookup/kv_db_edit_lookup.h"
#include "db_fixture.h"
#include "entregadas.h"

using namespace ledra;
using namespace ledra::test;

namespace {

// The suite copies the demo database once into a temporary folder. Each test opens its own
// Database and Transaction on that copy.
class ListadoDemo : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // carpeta_ is created here and deleted in TearDownTestSuite, so it outlives every test of
        // the suite.
        carpeta_ = new TempDir;
        std::filesystem::copy_file(DemoEntregada() / "Administrador" / "AdministradorLedra7SQL.GDB",
                                   carpeta_->file("Admin.GDB"));
    }
    static void TearDownTestSuite() {
        delete carpeta_;
        carpeta_ = nullptr;
    }
    void SetUp() override {
        bd = std::make_unique<db::Database>(carpeta_->file("Admin.GDB"), sysdbaParams());
        bd->open();
        tr = std::make_unique<db::Transaction>(*bd);
    }
    // Runs the whole path a listing takes: the order is normalised, the select is built from the
    // options, and the rows are read.
    std::vector<FilaListado> leer(const OpcionesListado& o, const std::string& orden = "") {
        return LeerListado(*bd, *tr, SelectListado(o, NormalizarOrden(orden)));
    }
    // Joins each row as Codigo/Ejercicio with single blanks, for example "0001/2022 0001/2023". No
    // rows give "".
    static std::string resumen(const std::vector<FilaListado>& filas) {
        std::string r;
        for (const auto& f : filas)
            r += (r.empty() ? "" : " ") + f.Codigo + "/" + f.Ejercicio;
        return r;
    }

    // Inline static, so one folder is shared by every test of the fixture.
    static inline TempDir* carpeta_ = nullptr;
    std::unique_ptr<db::Database> bd;
    std::unique_ptr<db::Transaction> tr;
};

TEST(NormalizarOrden, QualifiesTheColumnsAndRefusesAnythingElse) {
    // A bare column gets its table (nombre → EMPRESAS.NOMBRE, RUTA → EJERCICIOS.RUTA) and ASC or
    // DESC is kept. Empty input, or any input holding ;, ) or COLLATE, falls back wholly to the
    // default order by code then name.
    for (auto [entrada, esperado] : std::vector<std::pair<std::string, std::string>>{
             {"", "EMPRESAS.CODIGO, EMPRESAS.NOMBRE"},
             {"EMPRESAS.CODIGO", "EMPRESAS.CODIGO, EMPRESAS.NOMBRE"},
             {"nombre", "EMPRESAS.NOMBRE"},
             {"RUTA", "EJERCICIOS.RUTA"},
             {"EJERCICIOS.EJERCICIO DESC", "EJERCICIOS.EJERCICIO DESC"},
             {"EMPRESAS.NOMBRE ASC, fechaalta", "EMPRESAS.NOMBRE ASC, EMPRESAS.FECHAALTA"},
             {"NOMBRE; DELETE FROM EMPRESAS", "EMPRESAS.CODIGO, EMPRESAS.NOMBRE"},
             {"NOMBRE) UNION SELECT", "EMPRESAS.CODIGO, EMPRESAS.NOMBRE"},
             {"CODIGO COLLATE X", "EMPRESAS.CODIGO, EMPRESAS.NOMBRE"},
         })
        EXPECT_EQ(NormalizarOrden(entrada), esperado) << entrada;
}

TEST_F(ListadoDemo, TheOptionsChooseTheCompaniesAndYearsListed) {
    struct Caso {
        const char* que;
        OpcionesListado opciones;
        std::string orden, esperado;
    };
    // Builds options from a listing type and a year, with 2009 as the default year.
    auto op = [](int tipo, int anyo = 2009) {
        OpcionesListado o;
        o.TipoListado = tipo;
        o.Anyo = anyo;
        return o;
    };
    OpcionesListado codigos = op(2);
    codigos.TodosCodigos = false;
    codigos.CodigoDesde = "0002";
    codigos.CodigoHasta = "0003";
    OpcionesListado codigosIgnorados = codigos;
    codigosIgnorados.TodosCodigos = true;
    OpcionesListado nombre = op(2);
    nombre.TodosNombres = false;
    // Equal bounds select a single company by name.
    nombre.NombreDesde = nombre.NombreHasta = "Talleres Núñez y Peña, S.A.";
    // Only CodigoDesde is set, to check that a missing upper bound does not exclude rows.
    OpcionesListado soloDesde = op(0);
    soloDesde.TodosCodigos = false;
    soloDesde.CodigoDesde = "0002";
    // From these cases: type 0 lists one current year per company (2024 here), type 1 only the
    // chosen year, and type 2 every year, by company then year unless an order is given.
    for (const Caso& c : std::vector<Caso>{
             {"active years", op(0), "", "0001/2024 0002/2024 0003/2024"},
             {"one year", op(1, 2022), "", "0001/2022"},
             {"a year nobody has", op(1, 2009), "", ""},
             {"everything, by company then year", op(2), "",
              "0001/2022 0001/2023 0001/2024 0002/2023 0002/2024 0003/2023 0003/2024"},
             {"sorted by name descending", op(0), "NOMBRE DESC", "0002/2024 0001/2024 0003/2024"},
             {"sorted by path", op(2), "RUTA",
              "0001/2022 0001/2023 0001/2024 0002/2023 0002/2024 0003/2023 0003/2024"},
             {"code range", codigos, "", "0002/2023 0002/2024 0003/2023 0003/2024"},
             {"code range with Todos ticked", codigosIgnorados, "",
              "0001/2022 0001/2023 0001/2024 0002/2023 0002/2024 0003/2023 0003/2024"},
             {"one name", nombre, "", "0002/2023 0002/2024"},
             {"only a lower bound", soloDesde, "", "0002/2024 0003/2024"},
         })
        EXPECT_EQ(resumen(leer(c.opciones, c.orden)), c.esperado) << c.que;
    // Sorted by path the listing follows the paths, whatever the company.
    auto porRuta = leer(op(2), "RUTA");
    // The second ordering case gives the same string as the default, so this checks directly that
    // rows follow Ruta.
    EXPECT_TRUE(std::is_sorted(porRuta.begin(), porRuta.end(),
                               [](auto& a, auto& b) { return a.Ruta < b.Ruta; }));
}

TEST_F(ListadoDemo, TheReportAsPdfHasTheHeaderOnEveryPageAndOneLinePerYear) {
    TempDir dir;
    // An immediately called lambda builds type-2 options inline.
    auto filas = leer([] {
        OpcionesListado o;
        o.TipoListado = 2;
        return o;
    }());
    ASSERT_EQ(filas.size(), 7u);
    // A fixed date and time, so the header text can be matched exactly.
    QDateTime fecha(QDate(2026, 12, 15), QTime(10, 30, 5));
    std::string pdf = dir.file("listado.pdf");
    ASSERT_TRUE(TFormListadoEjercicios(filas, fecha).GuardarPdf(QString::fromStdString(pdf)));
    // pdftotext gives runs of blanks as one.
    std::string texto = Salida("pdftotext -layout '" + pdf + "' -");
    // Empty output means pdftotext could not run or read the file.
    ASSERT_FALSE(texto.empty()) << "pdftotext (poppler-utils) could not read " << pdf;
    for (const char* esperado :
         {"LISTADO EMPRESAS / EJERCICIOS", "Fecha 15/12/2026 10:30:05", "Pág. 1", "Empresa",
          "Nombre Ejercicio", "Ejercicio", "Ruta", "Comercial Ibérica, S.L.",
          "Talleres Núñez y Peña", "Asesoría Martín Gómez", "Datos/0002/2023.FDB"})
        EXPECT_NE(texto.find(esperado), std::string::npos) << esperado << "\n" << texto;
    // The column titles stand apart: a wide title does not run into the next.
    EXPECT_EQ(texto.find("EjercicioRuta"), std::string::npos) << texto;
    EXPECT_EQ(texto.find("EjercicioEjercicio"), std::string::npos) << texto;
    // tr -s squeezes the padding after "Pages:" to one blank, giving an exact line to compare.
    EXPECT_EQ(Salida("pdfinfo '" + pdf + "' | grep '^Pages:' | tr -s ' '"), "Pages: 1\n");
    // Each company's name once: the years under it are grouped.
    auto veces = [&](const std::string& t) {
        std::size_t n = 0;
        for (auto p = texto.find(t); p != std::string::npos; p = texto.find(t, p + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(veces("Comercial Ibérica, S.L."), 1u + 3u);  // company + 3 year names
    // One year file per company for 2024, across the three companies.
    EXPECT_EQ(veces("2024.FDB"), 3u);
    // A picture of the first page, to look at.
    Salida("pdftoppm -r 60 -png -f 1 -l 1 '" + pdf + "' '" + dir.file("pagina") + "'");
    EXPECT_TRUE(std::filesystem::exists(dir.file("pagina-1.png")));
    // When LEDRA_CAPTURAS names a folder, the picture is kept there.
    if (const char* c = std::getenv("LEDRA_CAPTURAS"))
        std::filesystem::copy_file(dir.file("pagina-1.png"), std::string(c) + "/listado_pdf.png",
                                   std::filesystem::copy_options::overwrite_existing);

    // Many lines: more pages, each with its header; an empty listing still
    // prints its page.
    std::vector<FilaListado> muchas;
    // 120 rows cycle through the seven read above, enough to need at least three pages.
    for (int i = 0; i < 120; ++i)
        muchas.push_back(filas[static_cast<std::size_t>(i) % filas.size()]);
    std::string largo = dir.file("largo.pdf");
    TFormListadoEjercicios informe(muchas, fecha);
    ASSERT_TRUE(informe.GuardarPdf(QString::fromStdString(largo)));
    std::string t2 = Salida("pdftotext -layout '" + largo + "' -");
    // The page count the report computes must match the PDF's own.
    EXPECT_EQ(Salida("pdfinfo '" + largo + "' | grep '^Pages:' | tr -s ' '"),
              "Pages: " + std::to_string(informe.Paginas()) + "\n");
    ASSERT_GE(informe.Paginas(), 3);
    for (int p = 1; p <= informe.Paginas(); ++p)
        EXPECT_NE(t2.find("Pág. " + std::to_string(p)), std::string::npos) << p;
    std::string vacio = dir.file("vacio.pdf");
    // An empty row list must still produce a page with its title.
    ASSERT_TRUE(TFormListadoEjercicios({}, fecha).GuardarPdf(QString::fromStdString(vacio)));
    EXPECT_NE(Salida("pdftotext '" + vacio + "' -").find("LISTADO EMPRESAS / EJERCICIOS"),
              std::string::npos);
}

TEST_F(ListadoDemo, TheQueryWindowBuildsTheListingFromItsControls) {
    std::string orden = "RUTA";
    // orden is passed by reference; the window writes the normalised order back into it.
    TFormConsultaListado w(*bd, *tr, nullptr, orden);
    w.resize(520, 380);
    w.show();
    QApplication::processEvents();
    EXPECT_EQ(w.windowTitle(), "  Realizar consulta");
    EXPECT_EQ(orden, "EJERCICIOS.RUTA");  // stored back normalised
    // Type 0 starts checked, with the year and range edits disabled until other choices enable
    // them.
    EXPECT_TRUE(w.Tipo(0)->isChecked());
    EXPECT_FALSE(w.RxSpinEditAnyo()->isEnabled());
    EXPECT_FALSE(w.EmpresaDesde()->isEnabled());
    EXPECT_FALSE(w.CodHasta()->isEnabled());
    Captura(w, "consulta_listado");
    // Select is already built from the initial controls, before the dialog is accepted.
    EXPECT_EQ(resumen(LeerListado(*bd, *tr, w.Select)), "0001/2024 0002/2024 0003/2024");

    w.Tipo(1)->setChecked(true);
    EXPECT_TRUE(w.RxSpinEditAnyo()->isEnabled());
    // The year spin box starts at 2009.
    EXPECT_EQ(w.RxSpinEditAnyo()->value(), 2009);
    w.RxSpinEditAnyo()->setValue(2023);
    // Picking the first code sets both bounds; unticking applies them.
    w.TodosCodigos()->setChecked(false);
    EXPECT_TRUE(w.CodDesde()->isEnabled());
    // Choosing "0003" as the lower code also fills the upper bound and its edit with the same
    // code.
    ASSERT_TRUE(w.CodDesde()->CargarDataSetResultadoSinVentana("0003", true));
    EXPECT_EQ(w.CodigoDesde, "0003");
    EXPECT_EQ(w.CodigoHasta, "0003");
    EXPECT_EQ(w.CodHasta()->text(), "0003");
    Captura(w, "consulta_listado_ejercicio");
    // Accepting builds the select for year 2023 restricted to code 0003.
    QTest::mouseClick(w.findChild<QPushButton*>("BotonAceptar"), Qt::LeftButton);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(resumen(LeerListado(*bd, *tr, w.Select)), "0003/2023");

    // The preview of what was chosen.
    TFormListadoEjercicios informe(LeerListado(*bd, *tr, w.Select), QDateTime::currentDateTime());
    QPrintPreviewDialog* vista = informe.CrearVistaPrevia(nullptr);
    vista->show();
    QApplication::processEvents();
    // The preview must offer the save-as-PDF action found by its object name.
    EXPECT_NE(vista->findChild<QAction*>("AccionGuardarPdf"), nullptr);
    vista->resize(900, 700);
    Captura(*vista, "vista_previa_listado");
    vista->close();
}

}  // namespace
