// The two import windows driven offscreen, with screenshots during and
// after a run (written to the build's "capturas" folder).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "admin/imports/predecessor/ventanas/form_traspasando_ficheros.h"
#include "admin/imports/predecessor/ventanas/form_traspasos.h"
#include "admin/shell/interaccion/interaccion_qt.h"
#include "admin/shell/interaccion/lanzador.h"
#include "ayudas_importacion.h"

using namespace ledra;
using namespace ledra::test;

namespace {

// Stands in for the launcher. iniciar always fails, aplicacionPara answers an empty string, and
// abrirDocumento only records the path and reports success, so the test can see which file the
// window asked to open without starting any program.
class LanzadorAnotado final : public Lanzador {
  public:
    bool iniciar(const std::string&, const std::vector<std::string>&, const std::string&) override {
        return false;
    }
    bool abrirDocumento(const std::string& fichero) override {
        abiertos.push_back(fichero);
        return true;
    }
    std::string aplicacionPara(const std::string&) override { return {}; }
    // Paths passed to abrirDocumento, in call order.
    std::vector<std::string> abiertos;
};

// mkpath also succeeds when the folder already exists; a save that fails is a non-fatal
// expectation failure, so the test carries on.
void capturar(QWidget& w, const char* nombre) {
    QDir().mkpath(LEDRA_CAPTURAS);
    EXPECT_TRUE(w.grab().save(QString(LEDRA_CAPTURAS) + "/" + nombre));
}

}  // namespace

TEST(VentanaTraspasos, TheSelectiveImportRunsFromTheWindowAndOffersItsLogs) {
    EmpresaPrueba e;
    auto g = GenerarExportacion(e.enlace, 40, 600, 11);
    // An extra ledger-accounts file, whose log the window is expected to offer once the run ends.
    e.Escribir("XCTASMAY.TXT", {"4391\tMAYOR", "4300000\tDEMASIADO LARGO"});
    InteraccionGuion ui;
    LanzadorAnotado lanzador;
    auto d = e.Importacion(ui);
    // Set before the window is built, because LabelBaseDatos is expected to show this path.
    d->RutaBaseDatosSeleccionada = e.bd;
    TFormTraspasos f(*d, ui, lanzador, "EMPRESA DE PRUEBAS", "2024");
    f.show();
    QApplication::processEvents();

    // "Importar Todas" switches the boxes off; every file has its importer,
    // so all come back on.
    f.CheckImportarTodas()->setChecked(true);
    EXPECT_FALSE(f.Casilla(FicheroLedra7::Diario)->isEnabled());
    f.CheckImportarTodas()->setChecked(false);
    EXPECT_TRUE(f.Casilla(FicheroLedra7::Diario)->isEnabled());
    // Streams c.nombre into the failure message so a disabled box names its file.
    for (const DescripcionFichero& c : FicherosLedra7())
        EXPECT_TRUE(f.Casilla(c.fichero)->isEnabled()) << c.nombre;
    EXPECT_EQ(f.LabelBaseDatos()->text().toStdString(), e.bd);
    capturar(f, "traspasos_antes.png");

    // No link folder: told, nothing imported.
    f.IniciarProcesoClick();
    ASSERT_EQ(ui.notificaciones("mensaje").size(), 1u);
    EXPECT_EQ(ui.notificaciones("mensaje")[0].texto,
              "Debe de introducir la ruta donde se encuentran los ficheros \r\n\".txt\" origen "
              "de Ledra7.");
    EXPECT_TRUE(f.isVisible());

    f.EditRutaEnlace()->setText(QString::fromStdString(e.enlace.string()));
    bool capturado = false;
    // The test relies on the window calling alPaso while the import advances; capturado limits it
    // to one screenshot, taken at the first step whose label starts with the journal-entries text.
    f.alPaso = [&] {
        if (!capturado && f.LabelTabla()->text().startsWith("Traspasando Asiento")) {
            capturado = true;
            capturar(f, "traspasos_durante.png");
        }
    };
    // The click runs the whole import before returning, since the checks right after it expect the
    // captured step, an Accepted result and the final label.
    f.BotonIniciar()->click();
    EXPECT_TRUE(capturado);
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(f.LabelTabla()->text(), "Traspaso terminado");
    capturar(f, "traspasos_despues.png");
    EXPECT_EQ(e.Valor("SELECT COUNT(*) FROM DIARIO"), g.lineasDiario);
    // The ledger accounts' log was offered and opened.
    ASSERT_EQ(ui.notificaciones("AvisoError").size(), 1u);
    EXPECT_EQ(ui.notificaciones("AvisoError")[0].texto, "Visualizar errores");
    // Exactly one document opened: the log written next to XCTASMAY.TXT in the link folder.
    EXPECT_EQ(lanzador.abiertos, std::vector<std::string>{(e.enlace / "XCTASMAY.log").string()});
}

TEST(VentanaTraspasandoFicheros, TheTotalImportShowsItsStepsAndEndsCompleted) {
    EmpresaPrueba e;
    auto g = GenerarExportacion(e.enlace, 40, 600, 13);
    InteraccionGuion ui;
    auto d = e.Importacion(ui);
    d->RutaEnlaceN7 = e.enlace;
    TFormTraspasandoFicheros w(*d, {std::chrono::milliseconds(20), std::chrono::milliseconds(10)});
    bool durante = false, despues = false;
    QTimer mirar;
    mirar.setInterval(5);
    // Polled every 5 ms while exec runs its event loop; each flag makes its screenshot happen
    // once, the first while Diario is shown and the second once the completion label is visible.
    QObject::connect(&mirar, &QTimer::timeout, [&] {
        if (!durante && w.LabelFichero()->text() == "Diario") {
            durante = true;
            capturar(w, "traspasando_durante.png");
        }
        if (!despues && w.kvEtiquetaCompletado()->isVisible()) {
            despues = true;
            capturar(w, "traspasando_despues.png");
        }
    });
    mirar.start();
    EXPECT_EQ(w.LabelFichero()->text(), "Iniciando..");
    // exec blocks in a nested event loop, which is what lets the mirar timer fire during the run.
    int r = w.exec();
    EXPECT_EQ(r, QDialog::Accepted);
    EXPECT_TRUE(w.Completado());
    EXPECT_TRUE(durante);
    EXPECT_TRUE(despues);
    EXPECT_EQ(w.kvEtiquetaCompletado()->text(), "Traspaso Completado");
    EXPECT_EQ(w.Gauge()->value(), 190);
    EXPECT_EQ(e.Valor("SELECT COUNT(*) FROM DIARIO"), g.lineasDiario);
}

TEST(AvisoRegistroRechazado, TheDialogAcceptsByItselfAndCanLogTheRestWithoutAsking) {
    TiemposDialogos tiempos;
    tiempos.avisoError = std::chrono::milliseconds(300);
    InteraccionQt ui(nullptr, tiempos);
    bool marcar = false;
    QTimer mirar;
    mirar.setInterval(20);
    QObject::connect(&mirar, &QTimer::timeout, [&] {
        // Null when no modal window is up or it is not a QDialog, so ticks between dialogs do
        // nothing.
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d)
            return;
        // The box is ticked only while marcar is set, and marcar is cleared right after, so the
        // first dialog is left to time out and the second is ticked once.
        if (auto* c = d->findChild<QCheckBox*>("CheckBoxAnotarSinPreguntar"); c && marcar) {
            capturar(*d, "aviso_registro_rechazado.png");
            c->setChecked(true);
            marcar = false;
        }
    });
    mirar.start();
    // Left alone, it answers Aceptar when its timer runs out.
    EXPECT_EQ(ui.AvisoRegistroRechazado("Error en el traspaso",
                                        "Apunte de Diario: 1 - 15/01/2024 - 700000000",
                                        "El campo 14 (\"\") no es un número entero"),
              RespuestaRechazo::Aceptar);
    marcar = true;
    EXPECT_EQ(
        ui.AvisoRegistroRechazado("Error en el traspaso", "Cuentas de Mayor: Codigo = 1", "motivo"),
        RespuestaRechazo::AnotarSinPreguntar);
}

int main(int argc, char** argv) {
    // Off screen unless told otherwise (also when the build lists the tests).
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    // Built after the environment is set, because the platform plugin is picked when QApplication
    // is constructed; it also removes the Qt options it recognises from argc and argv before
    // Google Test parses them.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
