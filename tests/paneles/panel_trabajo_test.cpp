// The base of the work areas on a table in memory: its buttons by name, the
// navigator, the two views and the guard around the handlers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <stdexcept>

#include "admin/data/datos.h"
#include "admin/shell/interaccion/interaccion_guion.h"
#include "admin/shell/paneles/panel_trabajo.h"
#include "components/controls/fuente_datos.h"
#include "platform/dataset/memory_data.h"
#include "platform/system/registro.h"
#include "test_env.h"

using namespace ledra;

namespace {

// A work area over a list of names; "Modificar" fails on the row "Roto".
class PanelNombres : public PanelTrabajo {
  public:
    // Builds the view buttons and the navigator on one strip, with the stacked widget holding the
    // two pages below it. ActualizarEstado runs last, so the buttons start out matching the opened
    // table.
    PanelNombres(TDatos& datos, data::MemoryData& tabla) : PanelTrabajo(datos), tabla_(tabla) {
        setObjectName("PanelNombres");
        // The data source wraps the fixture's table. The fixture declares the table before the
        // panel, so the panel and this source are destroyed first.
        fuente_ = std::make_unique<FuenteDatos>(tabla_);
        auto* l = new QVBoxLayout(this);
        auto* tira = new QHBoxLayout;
        auto* vistas = AnadirVistas(*tira);
        AnadirNavegador(*tira, *fuente_);
        l->addLayout(tira);
        vistas->addWidget(new QLabel("lista", vistas));
        vistas->addWidget(new QLabel("ficha", vistas));
        l->addWidget(vistas);
        ActualizarEstado();
    }
    using PanelTrabajo::Vistas;
    // Every tag that AlCambiarVista receives, in order.
    std::vector<int> vistasPedidas;
    int insertados = 0;

  protected:
    void Insertar() override { ++insertados; }
    // Throws before edit() on the row "Roto", so the table stays in browse state when the guard
    // catches the error.
    void Modificar() override {
        if (tabla_.fieldByName("NOMBRE").asString() == "Roto")
            throw std::runtime_error("No se puede modificar Roto");
        tabla_.edit();
    }
    void Confirmar() override { tabla_.post(); }
    void Cancelar() override { tabla_.cancel(); }
    void Eliminar() override { tabla_.remove(); }
    // A tag is one more than the page it shows: the record button records 2 and shows page 1, and
    // MostrarVista(1) records 1 and shows page 0. Going to the list cancels a pending edit.
    void AlCambiarVista(int tag) override {
        vistasPedidas.push_back(tag);
        if (tag == 1 && tabla_.editing())
            tabla_.cancel();
    }
    bool Editando() const override { return tabla_.editing(); }

  private:
    data::MemoryData& tabla_;
    std::unique_ptr<FuenteDatos> fuente_;
};

class PanelTrabajoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // One text field, up to 20 characters wide, and three rows. first() puts every test on
        // "Ana".
        tabla.addField("NOMBRE", data::FieldKind::Text, 20);
        tabla.open();
        for (const char* n : {"Ana", "Roto", "Luis"}) {
            tabla.append();
            tabla.fieldByName("NOMBRE") = std::string(n);
            tabla.post();
        }
        tabla.first();
        // The registry and the data folder both live in the temporary folder. The panel is built
        // last, after the table it wraps has its rows.
        datos = std::make_unique<TDatos>(ui, registro, dir.path());
        panel = std::make_unique<PanelNombres>(*datos, tabla);
    }
    // Processes the pending events after the click, so work queued by the click is done before the
    // checks.
    void pulsar(const char* nombre) {
        panel->Boton(nombre).click();
        QApplication::processEvents();
    }
    std::string actual() { return tabla.fieldByName("NOMBRE").asString(); }

    // Member order matters: dir comes before registro, whose path it gives, and tabla comes before
    // panel.
    test::TempDir dir;
    Registro registro{dir.path() / "registro.ini"};
    InteraccionGuion ui;
    data::MemoryData tabla;
    std::unique_ptr<TDatos> datos;
    std::unique_ptr<PanelNombres> panel;
};

TEST_F(PanelTrabajoTest, AMissingButtonIsNamedInsteadOfANullPointer) {
    // BotonSiExiste answers null for an unknown name. Boton throws a logic_error that names both
    // the button and the panel's object name.
    EXPECT_NE(panel->BotonSiExiste("wwNavButtonPrimero"), nullptr);
    EXPECT_EQ(panel->BotonSiExiste("kvBotonQueNoEsta"), nullptr);
    try {
        panel->Boton("kvBotonQueNoEsta");
        FAIL() << "no exception";
    } catch (const std::logic_error& e) {
        EXPECT_NE(std::string(e.what()).find("kvBotonQueNoEsta"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("PanelNombres"), std::string::npos) << e.what();
    }
}

TEST_F(PanelTrabajoTest, TheNavigatorMovesTheDatasetAndFollowsItsState) {
    // Trace: last gives Luis, previous gives Roto, first and then next give Roto again.
    pulsar("wwNavButtonUltimo");
    EXPECT_EQ(actual(), "Luis");
    pulsar("wwNavButtonAnterior");
    EXPECT_EQ(actual(), "Roto");
    pulsar("wwNavButtonPrimero");
    pulsar("wwNavButtonSiguiente");
    EXPECT_EQ(actual(), "Roto");
    pulsar("wwNavButtonInsertar");
    // The insert button calls the panel's Insertar handler, which here only counts and leaves the
    // table alone.
    EXPECT_EQ(panel->insertados, 1);

    pulsar("wwNavButtonPrimero");
    // Confirm is off while browsing.
    EXPECT_FALSE(panel->Boton("wwNavButtonConfirmar").isEnabled());
    pulsar("wwNavButtonModificar");
    ASSERT_TRUE(tabla.editing());
    // During an edit, moving and starting another edit or insert are off. Only confirm and cancel
    // stay usable.
    for (const char* b : {"wwNavButtonPrimero", "wwNavButtonSiguiente", "wwNavButtonModificar",
                          "wwNavButtonInsertar", "wwNavButtonRefrescar"})
        EXPECT_FALSE(panel->Boton(b).isEnabled()) << b;
    EXPECT_TRUE(panel->Boton("wwNavButtonConfirmar").isEnabled());
    tabla.fieldByName("NOMBRE") = std::string("Ana María");
    pulsar("wwNavButtonConfirmar");
    EXPECT_FALSE(tabla.editing());
    EXPECT_EQ(actual(), "Ana María");
    EXPECT_TRUE(panel->Boton("wwNavButtonSiguiente").isEnabled());
    EXPECT_FALSE(panel->Boton("wwNavButtonCancelar").isEnabled());
    // Refreshing a table in memory does nothing and says nothing.
    pulsar("wwNavButtonRefrescar");
    EXPECT_TRUE(ui.notificaciones().empty());
}

TEST_F(PanelTrabajoTest, AFailingHandlerIsShownAndThePanelGoesOn) {
    // Next moves to "Roto", where Modificar throws. The guard shows the text as a "mensaje"
    // notification, the table stays in browse state, and the next click works.
    pulsar("wwNavButtonSiguiente");
    pulsar("wwNavButtonModificar");
    auto mensajes = ui.notificaciones("mensaje");
    ASSERT_EQ(mensajes.size(), 1u);
    EXPECT_EQ(mensajes.front().texto, "No se puede modificar Roto");
    EXPECT_FALSE(tabla.editing());
    pulsar("wwNavButtonSiguiente");
    EXPECT_EQ(actual(), "Luis");
}

TEST_F(PanelTrabajoTest, TheListAndTheRecordSettlePendingEdits) {
    EXPECT_EQ(panel->Vistas()->currentIndex(), 0);
    EXPECT_TRUE(panel->Boton("kvBotonLista").isChecked());
    // The record button shows page 1 and becomes the checked one.
    pulsar("kvBotonFicha");
    EXPECT_EQ(panel->Vistas()->currentIndex(), 1);
    EXPECT_TRUE(panel->Boton("kvBotonFicha").isChecked());
    pulsar("wwNavButtonModificar");
    tabla.fieldByName("NOMBRE") = std::string("Sin confirmar");
    // Going to the list while editing cancels the edit through AlCambiarVista, so the name goes
    // back to "Ana" and Modificar is enabled again.
    panel->MostrarVista(1);
    EXPECT_EQ(panel->Vistas()->currentIndex(), 0);
    EXPECT_TRUE(panel->Boton("kvBotonLista").isChecked());
    EXPECT_FALSE(tabla.editing());
    EXPECT_EQ(actual(), "Ana");
    EXPECT_TRUE(panel->Boton("wwNavButtonModificar").isEnabled());
    EXPECT_EQ(panel->vistasPedidas, (std::vector<int>{2, 1}));
}

}  // namespace

int main(int argc, char** argv) {
    // Without a display or a chosen platform, offscreen lets widgets be created. It must be set
    // before QApplication is constructed.
    if (!std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
