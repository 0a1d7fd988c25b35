/*
 * Tests the logic behind the lookup edit (LogicaEditLookup) and the search window (LogicaScan) on
 * the fixture database, without widgets. Messages and questions go to InteraccionGuion, which
 * records them as notifications and hands out answers queued with responder. The lookup tests call
 * Entrar, MostrarTexto, TextoEditado and Salir in the order that focusing, showing, typing and
 * leaving follow, or search directly with CargarDataSetResultadoSinVentana. The Scan tests
 * initialise with properties and a query, open the list, then change the kind of search, sort it
 * or type into it.
 */
#include <gtest/gtest.h>

#include "admin/shell/interaccion/interaccion_guion.h"
#include "components/lookup/logica_edit_lookup.h"
#include "components/lookup/logica_scan.h"
#include "fixture_lookup.h"
#include "platform/dataset/memory_data.h"

using namespace ledra;

namespace {

class LookupSinVentana : public test::BaseLookup {
  protected:
    // Only the tests that call setEnlace link the lookup to acceso, which starts in Browse with
    // CODIGO "0002".
    void SetUp() override {
        BaseLookup::SetUp();
        lookup.setInteraccion(&ui);
        lookup.setDataBase(db.get(), tr.get());
        lookup.setSQL(sqlEmpresas());
        lookup.FormatoCampos = formatoEmpresas();
        // idLeido changes only through this callback, so it shows which searches confirmed a row.
        lookup.OnConfirmarCambios = [this] {
            ++confirmaciones;
            idLeido = lookup.DataSetResultado().fieldByName("IDEMPRESAS").asInteger();
        };
        acceso.addField("CODIGO", data::FieldKind::Text, 4);
        acceso.open();
        acceso.append();
        acceso.fieldByName("CODIGO") = "0002";
        acceso.post();
    }

    InteraccionGuion ui;
    // This is the name that the database error message carries.
    LogicaEditLookup lookup{"kvDBEditLookupEmpresa"};
    data::MemoryData acceso{"tAcceso"};
    int confirmaciones = 0;
    std::int64_t idLeido = 0;
};

TEST_F(LookupSinVentana, CodeInAnotherCaseIsFoundOnLeavingAndConfirmedOnce) {
    lookup.setEnlace(&acceso, "CODIGO");
    lookup.Entrar();
    lookup.MostrarTexto("a1");
    // TextoEditado alone puts the linked dataset into Edit, before any search runs.
    lookup.TextoEditado();
    EXPECT_EQ(acceso.state(), data::DataSetState::Edit);
    lookup.Salir();
    EXPECT_EQ(confirmaciones, 1);
    EXPECT_EQ(idLeido, 6);
    // The edit shows the code as stored, and that is what the field gets.
    EXPECT_EQ(lookup.Texto(), "A1");
    EXPECT_EQ(acceso.fieldByName("CODIGO").asString(), "A1");
    EXPECT_TRUE(lookup.FilaEncontrada());
    lookup.Salir();
    EXPECT_EQ(confirmaciones, 1);
    EXPECT_TRUE(ui.notificaciones().empty());
}

TEST_F(LookupSinVentana, UnknownCodeIsWrittenButNotConfirmed) {
    lookup.setEnlace(&acceso, "CODIGO");
    lookup.Entrar();
    lookup.MostrarTexto("9999");
    lookup.TextoEditado();
    lookup.Salir();
    EXPECT_EQ(confirmaciones, 0);
    EXPECT_FALSE(lookup.FilaEncontrada());
    EXPECT_EQ(acceso.fieldByName("CODIGO").asString(), "9999");
    // A prefix of several codes is not a code either.
    lookup.MostrarTexto("00");
    // "00" begins both 0001 and 0002, but only a whole code counts as found.
    lookup.Salir();
    EXPECT_EQ(confirmaciones, 0);
}

TEST_F(LookupSinVentana, CodesNoRowCanHoldAreNotFoundWithoutAnErrorBox) {
    // As the Scan test below notes, the first two texts fall outside the database's character set.
    // The third is sixteen characters long, against CODIGO's four.
    for (const std::string texto : {"→", "\xF0\x9F\x98\x80", "0000000000000001"}) {
        SCOPED_TRACE(texto);
        EXPECT_FALSE(lookup.CargarDataSetResultadoSinVentana(texto, true));
    }
    EXPECT_EQ(confirmaciones, 0);
    EXPECT_TRUE(ui.notificaciones().empty());
    // With the second argument true, a found row runs OnConfirmarCambios, which is what sets
    // idLeido to 6.
    EXPECT_TRUE(lookup.CargarDataSetResultadoSinVentana("a1", true));
    EXPECT_EQ(idLeido, 6);
}

TEST_F(LookupSinVentana, QuotesAndPercentSignsAreSearchedAsText) {
    const struct {
        const char* texto;
        bool hallado;
        std::int64_t id;
    } casos[] = {
        {"o'n", true, 7},          {"5%", true, 8},    {"%", false, 0},
        {"' OR 1=1 --", false, 0}, {"_001", false, 0},
    };
    // "5%" finds only the code that holds a percent sign. "%" would match every code, and "_001"
    // would match 0001, if the text worked as a LIKE pattern.
    for (const auto& c : casos) {
        idLeido = 0;
        EXPECT_EQ(lookup.CargarDataSetResultadoSinVentana(c.texto, true), c.hallado) << c.texto;
        EXPECT_EQ(idLeido, c.id) << c.texto;
    }
    // The streamed text is evaluated only when the check fails, that is, only when there is a
    // notification to index.
    EXPECT_TRUE(ui.notificaciones().empty()) << ui.notificaciones()[0].texto;
}

TEST_F(LookupSinVentana, QueryWithItsOwnWhereParameterAndOrder) {
    // The query has its own WHERE, a :ParEmpresa parameter and a descending ORDER BY, and the
    // parameter is found whatever the case of its name.
    lookup.setSQL({"SELECT EJERCICIO,", "  NOMBRE, IDEJERCICIOS, RUTA", "FROM EJERCICIOS",
                   "WHERE ID_EMPRESAS = :ParEmpresa", "ORDER BY EJERCICIO DESC"});
    ASSERT_NE(lookup.ParamByName("parempresa"), nullptr);
    *lookup.ParamByName("ParEmpresa") = 2;
    auto id = [this] { return lookup.DataSetResultado().fieldByName("IDEJERCICIOS").asInteger(); };
    // Company 2 has only the 2024 exercise, id 12, so 2023 is not found.
    ASSERT_TRUE(lookup.CargarDataSetResultadoSinVentana("2024", false));
    EXPECT_EQ(id(), 12);
    EXPECT_FALSE(lookup.CargarDataSetResultadoSinVentana("2023", false));

    *lookup.ParamByName("ParEmpresa") = 1;
    // With an empty text, the third flag takes the first row in the query's order, 2024 (id 11)
    // under DESC. The fourth flag takes the last row, 2023 (id 10), and the result holds just that
    // row.
    ASSERT_TRUE(lookup.CargarDataSetResultadoSinVentana("", false, true, false));
    EXPECT_EQ(id(), 11);  // first by the query's own order
    ASSERT_TRUE(lookup.CargarDataSetResultadoSinVentana("", false, false, true));
    EXPECT_EQ(id(), 10);
    EXPECT_EQ(lookup.DataSetResultado().recordCount(), 1u);

    EXPECT_EQ(lookup.ParamByName("NoExiste"), nullptr);
    ASSERT_EQ(ui.notificaciones().size(), 1u);
    EXPECT_EQ(ui.notificaciones()[0].texto.rfind("Error en ParamByName\r\n", 0), 0u);
}

TEST_F(LookupSinVentana, AutoCompletionGivesTheFirstCodeOfThePrefix) {
    // 0115 and 0150 both start with "01", and the first in CODIGO order is returned.
    const auto v = lookup.Autocompletar("01");
    ASSERT_TRUE(v);
    EXPECT_EQ(*v, "0115");
    EXPECT_FALSE(lookup.FilaEncontrada());
    EXPECT_FALSE(lookup.Autocompletar("Z"));
}

TEST_F(LookupSinVentana, WithoutAConnectionNothingIsSearched) {
    LogicaEditLookup suelto;
    suelto.setSQL(sqlEmpresas());
    bool llamado = false;
    suelto.OnConfirmarCambios = [&] { llamado = true; };
    // With no database given there is nothing to search, and Salir calls no callback.
    EXPECT_FALSE(suelto.BusquedaPosible());
    suelto.MostrarTexto("0001");
    suelto.Salir();
    EXPECT_FALSE(llamado);

    db->close();
    EXPECT_FALSE(lookup.BusquedaPosible());
    lookup.MostrarTexto("0001");
    lookup.Salir();
    EXPECT_EQ(confirmaciones, 0);
}

TEST_F(LookupSinVentana, DatabaseErrorIsReportedWithTheEditsName) {
    lookup.setSQL({"SELECT CODIGO,", "NOMBRE", "FROM NO_EXISTE"});
    // The table does not exist, so the load fails with one message that names the edit.
    EXPECT_FALSE(lookup.CargarDataSetResultadoSinVentana("0001", true));
    ASSERT_EQ(ui.notificaciones().size(), 1u);
    EXPECT_EQ(
        ui.notificaciones()[0].texto.rfind(
            "Error al Cargar el DataSet Resultado \"Sin Ventana\":\r\nkvDBEditLookupEmpresa\r\n",
            0),
        0u);
    EXPECT_EQ(confirmaciones, 0);
}

// The search window's work.
class Scan : public test::BaseLookup {
  protected:
    // Each test builds its own LogicaScan on the fixture's database and transaction, with the
    // small window.
    void SetUp() override {
        BaseLookup::SetUp();
        escaner = std::make_unique<LogicaScan>(*db, *tr);
        escaner->setInteraccion(&ui);
        props.FormatoCampos = formatoEmpresas();
        props.Ventana_Scan_Grande = false;
    }

    // Collects one column of the list by walking the query, then returns to the saved bookmark so
    // CodigoActual is unchanged after the call. An inactive or empty query gives an empty vector.
    std::vector<std::string> columna(unsigned col) {
        std::vector<std::string> r;
        auto& q = scan().Query();
        if (!q.active() || q.isEmpty())
            return r;
        const auto marca = q.bookmark();
        for (q.first(); !q.eof(); q.next())
            r.push_back(q.value(col).asString());
        q.gotoBookmark(marca);
        return r;
    }

    void TearDown() override {
        // The scan and its query are freed before the base teardown runs.
        escaner.reset();
        BaseLookup::TearDown();
    }

    InteraccionGuion ui;
    std::unique_ptr<LogicaScan> escaner;
    LogicaScan& scan() { return *escaner; }
    PropiedadesLookup props;
};

TEST_F(Scan, SmallWindowListsEverythingPositionedThenF2Filters) {
    // Opening the small window lists all 8 companies and stands on the first code starting with
    // "01", which is 0115. Searching by code again with the same text then keeps only 0115 and
    // 0150.
    ASSERT_TRUE(scan().Inicializar(props, sqlEmpresas(), {}, TipoBusqueda::Codigo, "01"));
    EXPECT_EQ(scan().Caption(), " Búsqueda por Código de EMPRESAS");
    EXPECT_EQ(scan().EtiquetaF2(), "   F2\nCódigo");
    ASSERT_TRUE(scan().Abrir());
    EXPECT_EQ(scan().Contador(), "Nº Reg: 8");
    EXPECT_EQ(columna(0).size(), 8u);
    EXPECT_EQ(scan().CodigoActual(), "0115");

    ASSERT_TRUE(scan().CambiarTipo(TipoBusqueda::Codigo, "01"));
    EXPECT_EQ(columna(0), (std::vector<std::string>{"0115", "0150"}));
    EXPECT_EQ(scan().Contador(), "Nº Reg: 2");

    // Typing only positions while the automatic search is off.
    ASSERT_TRUE(scan().CambiarTipo(TipoBusqueda::Nombre, ""));
    EXPECT_EQ(scan().Caption(), " Búsqueda por Nombre de EMPRESAS");
    // With AutoBusqueda off, "ALFA M" only moves to "alfa minúscula" (A1), matched in another
    // case, and the count stays at 8.
    scan().Escribir("ALFA M");
    EXPECT_EQ(scan().CodigoActual(), "A1");
    EXPECT_EQ(scan().Contador(), "Nº Reg: 8");
    scan().AutoBusqueda = true;
    // With AutoBusqueda on, the list is filtered to the two names that start with "alfa " in any
    // case.
    scan().Escribir("alfa ");
    EXPECT_EQ(columna(1), (std::vector<std::string>{"Alfa Servicios", "alfa minúscula"}));
    scan().Retroceso();
    EXPECT_FALSE(scan().AutoBusqueda);
    EXPECT_TRUE(ui.notificaciones().empty());
}

TEST_F(Scan, JournalTypesFilteredByNameInAnyCase) {
    props.FormatoCampos = {"NOMBRE_TDIA@50@Nombre", "CODIGO_TDIA@4@Código"};
    // In the first test, opening lists every row; with Funcionamiento_Grande, the list opens
    // already filtered by the initial text.
    props.Funcionamiento_Grande = true;
    ASSERT_TRUE(scan().Inicializar(props, sqlDiarios(), {}, TipoBusqueda::Codigo, "ge"));
    ASSERT_TRUE(scan().Abrir());
    // The first line's column is NOMBRE_TDIA here, so "ge" finds the two names starting with it,
    // while "Cierre General" holds it only further in.
    EXPECT_EQ(columna(0), (std::vector<std::string>{"General", "gestión cobros"}));
    ASSERT_TRUE(scan().CambiarTipo(TipoBusqueda::Scan, "GENERAL"));
    EXPECT_EQ(scan().Caption(), " Scan por Nombre de TIPODIARIO");
    // Kind 2 searches the second line's column (here the code) anywhere.
    EXPECT_TRUE(columna(0).empty());
    ASSERT_TRUE(scan().CambiarTipo(TipoBusqueda::Scan, "%"));
    EXPECT_EQ(scan().Contador(), "Nº Reg: 4");
}

TEST_F(Scan, IgnoredLeadingCharactersBecomeWildcards) {
    // Two ignored characters turn "15" into "__15", and the selection starts after the two
    // underscores.
    props.Caracteres_Ignorar_Busqueda_F2 = 2;
    props.Funcionamiento_Grande = true;
    ASSERT_TRUE(scan().Inicializar(props, sqlEmpresas(), {}, TipoBusqueda::Codigo, "15"));
    EXPECT_EQ(scan().TextoInicial(), "__15");
    EXPECT_EQ(scan().InicioSeleccion(), 2);
    ASSERT_TRUE(scan().Abrir());
    // The third and fourth characters must be "15", so 0115 and 1015 match and 0150 does not.
    EXPECT_EQ(columna(0), (std::vector<std::string>{"0115", "1015"}));
}

TEST_F(Scan, CountMatchesTheListWhenRowsRepeat) {
    // Two companies in Madrid and two in Sevilla: the list shows each city
    // once, and so does the count.
    props.FormatoCampos = {"OBSERVACIONES@20@Ciudad", "OBSERVACIONES@20@Ciudad"};
    // The format names the city twice, since a single entry is refused, as the errors test shows.
    ASSERT_TRUE(scan().Inicializar(props, {"SELECT OBSERVACIONES", "FROM EMPRESAS"}, {},
                                   TipoBusqueda::Codigo, ""));
    ASSERT_TRUE(scan().Abrir());
    // Of the 8 rows, Madrid and Sevilla appear twice and three have no city. The list shows
    // Bilbao, Madrid and Sevilla, and the count follows it with 3.
    EXPECT_EQ(columna(0), (std::vector<std::string>{"Bilbao", "Madrid", "Sevilla"}));
    EXPECT_EQ(scan().Contador(), "Nº Reg: 3");

    props.Contar_Registros_Seleccion = false;
    ASSERT_TRUE(scan().Inicializar(props, sqlEmpresas(), {}, TipoBusqueda::Codigo, ""));
    ASSERT_TRUE(scan().Abrir());
    EXPECT_EQ(scan().Contador(), "Nº Reg: ¿?");
}

TEST_F(Scan, SortsOnlyByTheListsOwnFields) {
    ASSERT_TRUE(scan().Inicializar(props, sqlEmpresas(), {}, TipoBusqueda::Codigo, ""));
    ASSERT_TRUE(scan().Abrir());
    // The second argument means ascending. false puts "alfa minúscula" first and "Alfa Servicios"
    // last, so capitals sort before lower case here.
    ASSERT_TRUE(scan().Ordenar("NOMBRE", false));
    EXPECT_EQ(columna(1).front(), "alfa minúscula");
    EXPECT_EQ(columna(1).back(), "Alfa Servicios");
    ASSERT_TRUE(scan().Ordenar("OBSERVACIONES,CODIGO", true));
    EXPECT_EQ(columna(0).back(), "1015");  // the last of Sevilla

    const std::string antes = scan().SentenciaActual();
    // Each field is rejected: an unknown one, one with more text after it, a number and an empty
    // one. ui.olvidar clears the notifications, so each one must give exactly one message.
    for (const char* campo : {"NO_EXISTE", "NOMBRE; DELETE FROM EMPRESAS", "1", ""}) {
        ui.olvidar();
        EXPECT_FALSE(scan().Ordenar(campo, true)) << campo;
        ASSERT_EQ(ui.notificaciones().size(), 1u);
        EXPECT_EQ(ui.notificaciones()[0].texto, "Error, Imposible Ordenar por este Campo");
    }
    EXPECT_EQ(scan().SentenciaActual(), antes);
    EXPECT_EQ(columna(0).size(), 8u);
}

TEST_F(Scan, OtherSearchesAskForTheTextOfTheirColumn) {
    props.Ventana_Scan_Grande = true;
    props.Caption_Ventana = "Empresas:";
    props.FormatoCampos = {"CODIGO@4@Código", "NOMBRE@50@Nombre", "OBSERVACIONES@20@Ciudad"};
    ASSERT_TRUE(scan().Inicializar(props, sqlEmpresas(), {}, TipoBusqueda::Codigo, ""));
    ASSERT_TRUE(scan().Abrir());
    EXPECT_EQ(scan().OtrasBusquedas(), (std::vector<std::string>{"Código", "Nombre", "Ciudad"}));

    // The next PedirTexto returns the queued answer; here it is asked with the title "Scan por
    // CIUDAD".
    ui.responder(std::string("adri"));
    // Search 2 is the city column; "adri" is found inside Madrid, so the list holds 0001 and 0115.
    const auto t = scan().OtraBusqueda(2, "");
    ASSERT_TRUE(t);
    EXPECT_EQ(*t, "adri");
    EXPECT_EQ(scan().Caption(), "Empresas: Scan por Ciudad");
    EXPECT_EQ(columna(0), (std::vector<std::string>{"0001", "0115"}));  // in Madrid
    ASSERT_EQ(ui.notificaciones("PedirTexto").size(), 1u);
    EXPECT_EQ(ui.notificaciones("PedirTexto")[0].titulo, "Scan por CIUDAD");

    ui.responder(Cancelar{});
    EXPECT_FALSE(scan().OtraBusqueda(2, ""));
    EXPECT_EQ(columna(0).size(), 2u);

    // When a text is given, no question is asked. Search 1 is by name, and "gam" finds Gamma, code
    // 0150.
    ASSERT_TRUE(scan().OtraBusqueda(1, "gam"));
    EXPECT_EQ(scan().Caption(), "Empresas: Búsqueda por Nombre");
    EXPECT_EQ(columna(0), (std::vector<std::string>{"0150"}));
}

TEST_F(Scan, ErrorsCloseTheListAndSayWhere) {
    ASSERT_TRUE(scan().Inicializar(props, {"SELECT CODIGO,", "NOMBRE", "FROM NO_EXISTE"}, {},
                                   TipoBusqueda::Codigo, ""));
    EXPECT_FALSE(scan().Abrir());
    EXPECT_FALSE(scan().Query().active());
    ASSERT_EQ(ui.notificaciones("AvisoError").size(), 1u);
    EXPECT_EQ(ui.notificaciones("AvisoError")[0].texto.rfind(
                  "Error en el Scan, detalles:\r\nError en SCAN: ", 0),
              0u);
    EXPECT_EQ(scan().CodigoActual(), "");

    props.FormatoCampos = {"CODIGO@4@Código"};
    ui.olvidar();
    EXPECT_FALSE(scan().Inicializar(props, sqlEmpresas(), {}, TipoBusqueda::Codigo, ""));
    ASSERT_EQ(ui.notificaciones().size(), 1u);
    EXPECT_EQ(ui.notificaciones()[0].texto.rfind("Error formateando Campos\r\n", 0), 0u);
}

TEST_F(Scan, TextsNoRowCanHoldFindNothingWithoutAnErrorBox) {
    ASSERT_TRUE(scan().Inicializar(props, sqlEmpresas(), {}, TipoBusqueda::Codigo, ""));
    ASSERT_TRUE(scan().Abrir());
    EXPECT_EQ(scan().Contador(), "Nº Reg: 8");
    // An arrow and an emoji are not in the databases' Windows-1252; the
    // third text is longer than the four-character code.
    for (const std::string texto : {"→", "\xF0\x9F\x98\x80", "000000000001"}) {
        SCOPED_TRACE(texto);
        // A text no row can hold is not an error: CambiarTipo succeeds with an empty list, a count
        // of 0 and no current code.
        EXPECT_TRUE(scan().CambiarTipo(TipoBusqueda::Codigo, texto));
        EXPECT_TRUE(columna(0).empty());
        EXPECT_EQ(scan().Contador(), "Nº Reg: 0");
        EXPECT_EQ(scan().CodigoActual(), "");
        // And the list comes back with the next search.
        ASSERT_TRUE(scan().CambiarTipo(TipoBusqueda::Codigo, "01"));
        EXPECT_EQ(scan().Contador(), "Nº Reg: 2");
    }
    EXPECT_TRUE(ui.notificaciones().empty());

    // A search that fails (here a value that cannot be converted) leaves
    // no count of the one before it.
    ASSERT_TRUE(scan().Inicializar(
        props, {"SELECT CODIGO,", "NOMBRE, CAST(OBSERVACIONES AS INTEGER) AS N", "FROM EMPRESAS"},
        {}, TipoBusqueda::Codigo, ""));
    // A1's OBSERVACIONES is NULL and casts, so one row comes back. 0001's is Madrid, which cannot
    // be cast to an integer, so the search fails, the count is left blank and one AvisoError is
    // raised.
    ASSERT_TRUE(scan().CambiarTipo(TipoBusqueda::Codigo, "A1"));
    EXPECT_EQ(scan().Contador(), "Nº Reg: 1");
    EXPECT_FALSE(scan().CambiarTipo(TipoBusqueda::Codigo, "0001"));
    EXPECT_EQ(scan().Contador(), "Nº Reg: ");
    EXPECT_EQ(ui.notificaciones("AvisoError").size(), 1u);
}

}  // namespace
