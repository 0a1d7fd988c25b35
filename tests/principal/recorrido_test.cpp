// The main window as the administrator meets it: started on a copy of the
// demo installation with the program's own dialogs, every window that the
// companies panel, the users panel and the left menu offer is reached by
// pressing its button or menu item, seen, and closed again.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>

#include "admin/companies/panel_empresas.h"
#include "admin/data/datos.h"
#include "admin/shell/interaccion/idioma.h"
#include "admin/shell/interaccion/interaccion_qt.h"
#include "admin/shell/interaccion/lanzador.h"
#include "admin/shell/principal/form_principal.h"
#include "admin/shell/principal/linea_ordenes.h"
#include "admin/users/panel_usuarios.h"
#include "db_fixture.h"
#include "entregadas.h"
#include "platform/db/statement.h"
#include "platform/system/registro.h"

using namespace ledra;
namespace fs = std::filesystem;

namespace {

struct LanzadorAnotado : Lanzador {
    std::vector<std::string> abiertos;
    bool iniciar(const std::string& p, const std::vector<std::string>&,
                 const std::string&) override {
        abiertos.push_back(p);
        return true;
    }
    bool abrirDocumento(const std::string& f) override {
        abiertos.push_back(f);
        return true;
    }
    std::string aplicacionPara(const std::string&) override { return {}; }
};

// A modal window that appeared while a button's work ran.
struct Visto {
    QString clase, nombre, titulo, texto;
    bool activo = true;  // enabled when seen
    std::string Describir() const {
        return (clase + " \"" + nombre + "\" [" + titulo + "] " + texto.left(160)).toStdString();
    }
};

// Every text the window shows: its labels, message and text boxes.
QString textosDe(QWidget* w) {
    QString t;
    if (auto* m = qobject_cast<QMessageBox*>(w))
        t += m->text() + " | ";
    for (auto* l : w->findChildren<QLabel*>())
        if (!l->text().isEmpty())
            t += l->text() + " | ";
    for (auto* p : w->findChildren<QPlainTextEdit*>())
        t += p->toPlainText() + " | ";
    for (auto* p : w->findChildren<QTextEdit*>())
        t += p->toPlainText() + " | ";
    return t;
}

// What to do with one modal window: true when the answer takes care of it
// (it is then left to close by itself).
using Responder = std::function<bool(QWidget*)>;

// Watches the modal windows while accion runs (the handlers open them with
// exec(), so accion returns only once they are closed): each is noted and,
// unless responder answers it, closed as the user would with Esc. A window
// that will not close yet (a tool's progress) is tried again until it does.
class Observador {
  public:
    std::vector<Visto> Ejecutar(const std::function<void()>& accion, Responder responder = {}) {
        vistos_.clear();
        conocidas_.clear();
        responder_ = std::move(responder);
        QTimer t;
        t.setInterval(15);
        QObject::connect(&t, &QTimer::timeout, [this] { mirar(); });
        t.start();
        accion();
        QApplication::processEvents();
        mirar();
        t.stop();
        return vistos_;
    }

  private:
    struct Conocida {
        QPointer<QWidget> w;
        bool respondida = false;
        int vueltas = 0;
    };
    void mirar() {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible())
            return;
        Conocida* c = nullptr;
        for (auto& k : conocidas_)
            if (k.w == w)
                c = &k;
        if (!c) {
            conocidas_.push_back({w});
            c = &conocidas_.back();
            vistos_.push_back(
                {w->metaObject()->className(), w->objectName(), w->windowTitle(), textosDe(w)});
            if (responder_ && responder_(w)) {
                c->respondida = true;
                return;
            }
        }
        // About two minutes: a tool's work, at most.
        if (++c->vueltas > 8000) {
            vistos_.push_back({"(no se cierra)", w->objectName(), w->windowTitle(), {}});
            w->hide();
            return;
        }
        if (c->respondida)
            return;
        if (auto* m = qobject_cast<QMessageBox*>(w)) {
            if (m->escapeButton())
                m->escapeButton()->click();
            else
                m->reject();
        } else if (auto* d = qobject_cast<QDialog*>(w)) {
            d->reject();
        } else {
            w->close();
        }
    }

    std::vector<Visto> vistos_;
    std::deque<Conocida> conocidas_;
    Responder responder_;
};

// The answer that goes on: "Aceptar", "Sí" or "OK", pressed once the
// watcher is free again (the press opens further windows).
bool Aceptar(QWidget* m) {
    for (auto* b : m->findChildren<QAbstractButton*>()) {
        const QString t = b->text().remove('&').trimmed();
        if (b->isVisible() && b->isEnabled() &&
            (t == "Aceptar" || t == "Sí" || t == "Si" || t == "OK" || t == "Yes")) {
            QPointer<QAbstractButton> p(b);
            QTimer::singleShot(0, b, [p] {
                if (p)
                    p->click();
            });
            return true;
        }
    }
    return false;
}

bool Contiene(const std::vector<Visto>& vistos, const QString& esperado) {
    for (const Visto& v : vistos)
        if (v.nombre == esperado || v.titulo.contains(esperado) || v.texto.contains(esperado))
            return true;
    return false;
}

std::string Lista(const std::vector<Visto>& vistos) {
    std::string s;
    for (const Visto& v : vistos)
        s += "\n  " + v.Describir();
    return s.empty() ? "\n  (ninguna ventana)" : s;
}

// The demo installation, made once per process; each test works on a copy.
class Recorrido : public ::testing::Test {
  protected:
    void SetUp() override {
        InstalarIdiomaEspanol(*qApp);
        const fs::path demo = test::DemoEntregada();
        fs::copy(demo, dir.path() / "demo", fs::copy_options::recursive);
        instalacion = dir.path() / "demo";
        programa = instalacion / "Administrador";
        registro = std::make_unique<Registro>(dir.path() / "registry.ini");
        // The years point into the copy.
        ejecutarAdmin("UPDATE EJERCICIOS SET RUTA = REPLACE(RUTA, '" + demo.string() + "', '" +
                      instalacion.string() + "')");
    }
    void TearDown() override {
        if (w)
            w->close();
        w.reset();
        datos.reset();
    }
    void ejecutarAdmin(const std::string& sql) {
        db::Database d((programa / "AdministradorLedra7SQL.GDB").string(), test::sysdbaParams());
        d.open();
        db::Transaction tr(d);
        db::executeSql(d, tr, sql);
        tr.commit();
    }
    // The main window as main() makes it.
    void arrancar(std::vector<std::string> args = {}) {
        ui = std::make_unique<InteraccionQt>();
        datos = std::make_unique<TDatos>(*ui, *registro, programa);
        datos->MostrarLogin = [] { return std::optional<std::string>("masterkey"); };
        datos->TerminarPrograma = [this] { ++terminaciones; };
        ModoArranque modo = LeerLineaOrdenes(
            std::move(args), [] { return std::optional<std::string>(); },
            [] { return std::optional<std::string>(); });
        w = std::make_unique<TFormPrincipal>(*datos, *ui, lanzador, *registro, modo);
        ui->setPrincipal(w.get());
        ASSERT_TRUE(w->Crear());
        w->resize(1366, 768);
        w->show();
        QApplication::processEvents();
    }
    // The control of that name the user sees (both panels have a "Ficha").
    template <class T = QWidget>
    T* hallar(const char* nombre) {
        T* x = nullptr;
        for (T* c : w->findChildren<T*>(nombre))
            if (!x || c->isVisibleTo(w.get()))
                x = c;
        EXPECT_NE(x, nullptr) << nombre;
        return x;
    }
    // A button of the window the user can see and press.
    void pulsar(const char* nombre) {
        auto* b = hallar<QAbstractButton>(nombre);
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(b->isVisibleTo(w.get())) << nombre << " no se ve";
        ASSERT_TRUE(b->isEnabled()) << nombre << " está desactivado";
        b->click();
        QApplication::processEvents();
    }
    // A label of the left menu clicked with the mouse.
    void pulsarEtiqueta(const char* nombre) {
        auto* l = hallar<QLabel>(nombre);
        ASSERT_NE(l, nullptr);
        ASSERT_TRUE(l->isVisibleTo(w.get()) && l->isEnabled()) << nombre;
        QTest::mouseClick(l, Qt::LeftButton);
    }
    // The menu a button opens where the mouse is, then its item.
    void elegirDelMenu(const char* boton, const QString& item) {
        pulsar(boton);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr) << boton << " no abre su menú";
        QAction* elegida = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == item)
                elegida = a;
        ASSERT_NE(elegida, nullptr) << item.toStdString();
        EXPECT_TRUE(elegida->isEnabled()) << item.toStdString() << " está desactivado";
        menu->hide();
        if (elegida->isEnabled())
            elegida->trigger();
    }

    test::TempDir dir;
    fs::path instalacion, programa;
    std::unique_ptr<Registro> registro;
    std::unique_ptr<InteraccionQt> ui;
    LanzadorAnotado lanzador;
    std::unique_ptr<TDatos> datos;
    std::unique_ptr<TFormPrincipal> w;
    Observador observador;
    int terminaciones = 0;
};

TEST_F(Recorrido, EveryWindowOfThePanelsAndTheMenuOpensAndCloses) {
    // One consolidated company shows its button; the demo has none.
    ejecutarAdmin("UPDATE EMPRESAS SET CONSOLIDADA_SN = 1 WHERE CODIGO = '0001'");
    arrancar();
    ASSERT_EQ(terminaciones, 0);
    ASSERT_TRUE(datos->tEmpresas.locate("CODIGO", {db::Value("0001")}));
    QApplication::processEvents();

    // An update script to choose in the file window.
    const fs::path guion = dir.path() / "actualizacion.sql";
    std::ofstream(guion) << "@Nada que cambiar.\nSELECT 1 FROM RDB$DATABASE;\n";
    auto elegirGuion = [&](QWidget* m) {
        auto* f = qobject_cast<QFileDialog*>(m);
        if (!f)
            return false;
        f->selectFile(QString::fromStdString(guion.string()));
        static_cast<QDialog*>(f)->done(QDialog::Accepted);
        return true;
    };

    struct Caso {
        const char* como;  // for the failure message
        std::function<void()> llegar;
        QString esperado;  // object name, title or text of a modal window
        Responder responder = {};
    };
    auto boton = [this](const char* b) { return [this, b] { pulsar(b); }; };
    // The question before the window goes on; the window itself is closed.
    Responder confirmar = [](QWidget* m) {
        return m->objectName() == "FormConfirmarProceso" && Aceptar(m);
    };
    auto importacion = [this](const char* item) {
        return [this, item] { elegirDelMenu("kvBotonImportaciones", QString::fromUtf8(item)); };
    };
    auto usuarios = [this](const char* b) {
        return [this, b] {
            pulsar("BotonUsuarios");
            pulsar(b);
        };
    };
    const std::vector<Caso> casos{
        // The companies panel: its strip and navigator.
        {"Añadir Registro", boton("wwNavButtonInsertar"), "FormCrearEmpresa"},
        {"Listado B. Datos", boton("kvBotonListado"), "FormConsultaListado"},
        {"Consola Servicios", boton("BotonConsolaServicios"), "Nexa7_Consola_Cloud"},
        // The year buttons of the record view.
        {"Crear Ejercicio", boton("kvBotonCrearEjercicio"), "  Crear Nuevo Ejercicio", confirmar},
        {"Enlazar Ejercicio", boton("kvBotonEnlazarEjercicio"), "  Enlazar Ejercicio Existente"},
        {"Eliminar Ejercicio", boton("kvBotonEliminarEjercicio"), "Desea Eliminar el Ejercicio"},
        {"Ficha de Ejercicio", boton("kvBotonFichaEjercicio"), "FormFichaEjercicio"},
        {"Empresas a Consolidar", boton("kvBotonConsolidar"), "FormEmpresasAConsolidar"},
        {"Accesos de Usuarios", boton("kvBotonAccesos"), "FormAccesosUsuarios"},
        {"Ver Usuarios Conectados", boton("kvBotonConectados"), "Usuarios conectados a:"},
        {"Backup B.D.", boton("kvBotonBackup"), "Copia de Seguridad"},
        {"Actualizar la Base de Datos",
         [this] {
             elegirDelMenu("kvBotonActualizacion",
                           QString::fromUtf8("Actualizar la Base de Datos"));
         },
         "FormActualizarBD", elegirGuion},
        {"Ver las últimas incidencias",
         [this] {
             elegirDelMenu("kvBotonActualizacion",
                           QString::fromUtf8("Ver las últimas incidencias"));
         },
         "No hay Incidencias"},
        {"Versión B.Datos", boton("kvBotonVersion"), "FormVersionBD"},
        {"Traspaso entre Empresas", boton("kvBotonTraspaso"), "FormCopiarDatos"},
        {"Definir Carpeta Contenedora", boton("kvBotonCarpeta"), "FormGDDefinirCarpetaEmpresa"},
        // "Importaciones Varias".
        {"Importación Ledra7", importacion("Importación Ledra7 (MS-DOS)"), "FormTraspasos"},
        {"Importación ContaPlus", importacion("Importación ContaPlus"), "FormImportacionContaPlus"},
        {"Importación EuroWin 6.0", importacion("Importación EuroWin 6.0"),
         "FormImportacionEurowin60"},
        {"Importación EuroWin 8.0", importacion("Importación EuroWin 8.0"),
         "FormImportacionEurowin80"},
        {"Importación Visual Conta", importacion("Importación Visual Conta"),
         "FormImportacionVisualConta"},
        {"Importación Excel", importacion("Importación Excel: DIARIO y CUENTAS"),
         "FormImportacionExcel"},
        {"Importación SubCuentas", importacion("Importación Excel: CUENTAS con Datos AUX."),
         "FormImportacionSubCuentasExcel"},
        {"Importación Logic", importacion("Importación Excel - Logic"),
         "FormImportacionExcelLogic"},
        {"Importación LogoConta", importacion("Importación Excel - LogoConta"),
         "FormImportacionExcelLogoConta"},
        {"Importación GEYCE", importacion("Importación GEYCE AGP"), "FormImportacionGEYCE"},
        // The left menu.
        {"G. Documental", boton("BotonGestionDocumental"), "FormGestionDocumental"},
        {"Configurar Ruta Carpeta Compartida", [this] { pulsarEtiqueta("LabelCarpetaCompartida"); },
         "FormRutaActualizacion"},
        {"Módulo N.I.F. Comunes", [this] { pulsarEtiqueta("LabelNIFComunes"); },
         "FormConfigurarNIfComunes"},
        // The users panel.
        {"Acceso a Cuentas", usuarios("kvBotonAccesoCuentas"), "FormAccesoACuentas"},
        {"Accesos al Menú", usuarios("kvBotonAccesosAlMenu"), "FormAccesoAlMenu"},
        {"Usuario de Acceso Total al Menú",
         [this] {
             pulsar("BotonUsuarios");
             pulsarEtiqueta("LabelAccesoTotal");
         },
         "Acceso Total"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.como);
        // Each operation starts from the companies' record view.
        pulsar("BotonEmpresas");
        pulsar("kvBotonFicha");
        QElapsedTimer reloj;
        reloj.start();
        std::vector<Visto> vistos = observador.Ejecutar(c.llegar, c.responder);
        if (reloj.elapsed() > 20000)
            ADD_FAILURE() << c.como << " tardó " << reloj.elapsed() << " ms:" << Lista(vistos);
        EXPECT_TRUE(Contiene(vistos, c.esperado))
            << c.como << ": no se abrió " << c.esperado.toStdString()
            << "; se vio:" << Lista(vistos);
        for (const Visto& v : vistos)
            EXPECT_NE(v.clase, "(no se cierra)") << v.Describir();
        // The program is still there and usable.
        ASSERT_TRUE(w->isVisible()) << c.como;
        ASSERT_EQ(terminaciones, 0) << c.como;
        ASSERT_EQ(QApplication::activeModalWidget(), nullptr) << c.como;
    }

    // "Cerrar" ends the program's window.
    observador.Ejecutar([this] { pulsar("BotonCerrar"); });
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(datos->BDAdministrador.isOpen());
}

// A year whose link names a file that is not a database: the program
// starts, tells the failure when the year is used, stays, and the link can
// be mended in "Ficha de Ejercicio".
TEST_F(Recorrido, ABrokenActiveYearIsToldAndCanBeRelinked) {
    const fs::path roto = dir.path() / "no-es-una-base.FDB";
    std::ofstream(roto) << "esto no es una base de datos\n";
    std::string buena;
    {
        db::Database d((programa / "AdministradorLedra7SQL.GDB").string(), test::sysdbaParams());
        d.open();
        db::Transaction tr(d);
        db::Statement q(d, tr,
                        "SELECT J.RUTA FROM EMPRESAS E JOIN EJERCICIOS J ON J.IDEJERCICIOS = "
                        "E.EJERCICIOACTIVO WHERE E.CODIGO = '0001'");
        q.openCursor();
        ASSERT_TRUE(q.fetch());
        buena = q.value(0u).asString();
    }
    ejecutarAdmin("UPDATE EJERCICIOS SET RUTA = '" + roto.string() +
                  "' WHERE IDEJERCICIOS = (SELECT EJERCICIOACTIVO FROM EMPRESAS WHERE CODIGO = "
                  "'0001')");
    arrancar();
    ASSERT_EQ(terminaciones, 0);
    ASSERT_TRUE(datos->tEmpresas.locate("CODIGO", {db::Value("0001")}));
    pulsar("kvBotonFicha");
    ASSERT_EQ(datos->tEjercicios.fieldByName("RUTA").asString(), roto.string());

    // Using the year tells why it cannot be opened; nothing ends.
    auto vistos = observador.Ejecutar([this] { pulsar("kvBotonAccesos"); });
    EXPECT_TRUE(Contiene(vistos, "No se consiguió conectar")) << Lista(vistos);
    EXPECT_FALSE(Contiene(vistos, "FormAccesosUsuarios")) << Lista(vistos);
    EXPECT_EQ(terminaciones, 0);
    EXPECT_FALSE(datos->ProgramaTerminado());
    ASSERT_TRUE(w->isVisible());
    ASSERT_TRUE(datos->BDAdministrador.isOpen());

    // The link mended in the year's record.
    vistos = observador.Ejecutar([this] { pulsar("kvBotonFichaEjercicio"); },
                                 [&](QWidget* m) {
                                     if (m->objectName() != "FormFichaEjercicio")
                                         return false;
                                     auto* ruta = m->findChild<QLineEdit*>("EditRuta");
                                     if (!ruta)
                                         return false;
                                     ruta->setText(QString::fromStdString(buena));
                                     m->findChild<QPushButton*>("BotonAceptar")->click();
                                     return true;
                                 });
    ASSERT_TRUE(Contiene(vistos, "FormFichaEjercicio")) << Lista(vistos);
    EXPECT_EQ(datos->tEjercicios.fieldByName("RUTA").asString(), buena);
    vistos = observador.Ejecutar([this] { pulsar("kvBotonAccesos"); });
    EXPECT_TRUE(Contiene(vistos, "FormAccesosUsuarios")) << Lista(vistos);
    EXPECT_FALSE(Contiene(vistos, "No se consiguió conectar")) << Lista(vistos);

    // A broken year can also simply be removed.
    ejecutarAdmin("UPDATE EJERCICIOS SET RUTA = '" + roto.string() +
                  "' WHERE IDEJERCICIOS = (SELECT EJERCICIOACTIVO FROM EMPRESAS WHERE CODIGO = "
                  "'0001')");
    const auto antes = datos->tEjercicios.recordCount();
    vistos = observador.Ejecutar([this] { pulsar("kvBotonEliminarEjercicio"); }, Aceptar);
    EXPECT_TRUE(Contiene(vistos, "Desea Eliminar el Ejercicio")) << Lista(vistos);
    EXPECT_EQ(datos->tEjercicios.recordCount(), antes - 1);
    EXPECT_EQ(terminaciones, 0);
}

// On the embedded installation the program's own connection to a year
// holds its file; "Backup B.D." of that very year still makes the copy and
// restores it, through the window's buttons.
TEST_F(Recorrido, BackupAndRestoreOfTheYearTheProgramHasOpen) {
    arrancar();
    ASSERT_TRUE(datos->tEmpresas.locate("CODIGO", {db::Value("0001")}));
    pulsar("kvBotonFicha");
    const std::string ruta = datos->tEjercicios.fieldByName("RUTA").asString();
    // "Accesos de Usuarios" leaves the year open in the program.
    auto vistos = observador.Ejecutar([this] { pulsar("kvBotonAccesos"); });
    ASSERT_TRUE(Contiene(vistos, "FormAccesosUsuarios")) << Lista(vistos);
    ASSERT_TRUE(datos->BDContabilidad.isOpen());
    ASSERT_EQ(datos->BDContabilidad.location(), ruta);
    const auto asientos = [&] {
        db::Database d(ruta, test::sysdbaParams());
        d.open();
        db::Transaction tr(d);
        db::Statement q(d, tr, "SELECT COUNT(*) FROM DIARIO");
        q.openCursor();
        EXPECT_TRUE(q.fetch());
        return q.value(0u).asInt();
    };
    const fs::path copia = fs::path(ruta).replace_extension(".gbk");

    bool pulsados = false;
    vistos = observador.Ejecutar(
        [this] { pulsar("kvBotonBackup"); },
        [&](QWidget* m) {
            if (m->windowTitle() != "Copia de Seguridad" || pulsados)
                return Aceptar(m);
            pulsados = true;
            QPointer<QWidget> ventana(m);
            QTimer::singleShot(0, m, [ventana] {
                for (const char* b : {"Crear copia", "Restaurar copia", "Terminar"})
                    for (auto* x : ventana->findChildren<QPushButton*>())
                        if (ventana && x->text().remove('&').trimmed() == b)
                            x->click();
            });
            return true;
        });
    ASSERT_TRUE(pulsados) << Lista(vistos);
    for (const Visto& v : vistos) {
        EXPECT_FALSE(v.texto.contains("engine instance") || v.texto.contains("Error ") ||
                     v.titulo == "Error")
            << v.Describir();
        EXPECT_NE(v.clase, "(no se cierra)") << v.Describir();
    }
    EXPECT_TRUE(fs::exists(copia)) << Lista(vistos);
    // The restored year is in place and opens with its entries.
    EXPECT_GT(asientos(), 0);
    bool seguridad = false;
    for (const auto& f : fs::directory_iterator(fs::path(ruta).parent_path()))
        seguridad |=
            f.path().filename().string().rfind(fs::path(ruta).filename().string() + ".", 0) == 0;
    EXPECT_TRUE(seguridad) << "sin la copia del fichero sustituido";
    vistos = observador.Ejecutar([this] { pulsar("kvBotonAccesos"); });
    EXPECT_TRUE(Contiene(vistos, "FormAccesosUsuarios")) << Lista(vistos);
    EXPECT_EQ(terminaciones, 0);
}

// "Listado B. Datos": the preview saves the listing as PDF and as a
// spreadsheet, and says where each file went.
TEST_F(Recorrido, TheListingIsSavedAsPdfAndSpreadsheetAndTellsWhere) {
    arrancar();
    const fs::path pdf = dir.path() / "listado.pdf";
    const fs::path xlsx = dir.path() / "listado.xlsx";
    bool vistaPrevia = false;
    auto vistos = observador.Ejecutar(
        [this] { pulsar("kvBotonListado"); },
        [&](QWidget* m) {
            if (auto* f = qobject_cast<QFileDialog*>(m)) {
                const bool esPdf = f->windowTitle().contains("PDF");
                f->selectFile(QString::fromStdString((esPdf ? pdf : xlsx).string()));
                static_cast<QDialog*>(f)->done(QDialog::Accepted);
                return true;
            }
            if (m->windowTitle() == "LISTADO EMPRESAS / EJERCICIOS") {
                vistaPrevia = true;
                QPointer<QWidget> p(m);
                QTimer::singleShot(0, m, [p] {
                    for (const char* a : {"AccionGuardarPdf", "AccionExportarExcel"})
                        if (p)
                            if (auto* x = p->findChild<QAction*>(a))
                                x->trigger();
                    if (p)
                        p->close();
                });
                return true;
            }
            return Aceptar(m);
        });
    EXPECT_TRUE(Contiene(vistos, "FormConsultaListado")) << Lista(vistos);
    EXPECT_TRUE(vistaPrevia) << Lista(vistos);
    EXPECT_TRUE(fs::exists(pdf)) << Lista(vistos);
    EXPECT_TRUE(fs::exists(xlsx)) << Lista(vistos);
    EXPECT_TRUE(Contiene(vistos, QString::fromStdString(pdf.string()))) << Lista(vistos);
    EXPECT_TRUE(Contiene(vistos, QString::fromStdString(xlsx.string()))) << Lista(vistos);
    EXPECT_GT(fs::file_size(xlsx), 0u);
}

// An update script run on the administrator database closes its connection
// and every list on it: afterwards the companies and years are there again,
// on the same company and year.
TEST_F(Recorrido, AnUpdateOfTheAdministratorDatabaseReloadsCompaniesAndYears) {
    const std::string admin = (programa / "AdministradorLedra7SQL.GDB").string();
    ejecutarAdmin(
        "INSERT INTO EJERCICIOS (IDEJERCICIOS, ID_EMPRESAS, NOMBRE, RUTA, EJERCICIO, FECHAALTA, "
        "FECHAINICIO, FECHAFINAL, MESAPERTURA) SELECT 9999, IDEMPRESAS, 'Administrador', '" +
        admin +
        "', '2099', 'NOW', '2099-01-01', '2099-12-31 23:59:59', 1 FROM EMPRESAS WHERE "
        "CODIGO = '0001'");
    const fs::path guion = dir.path() / "actualizacion.sql";
    std::ofstream(guion) << "CREATE TABLE PRUEBA_RECARGA (N INTEGER);\n";
    arrancar();
    ASSERT_TRUE(datos->tEmpresas.locate("CODIGO", {db::Value("0001")}));
    pulsar("kvBotonFicha");
    ASSERT_TRUE(datos->tEjercicios.locate("IDEJERCICIOS", {db::Value(std::int64_t{9999})}));
    const auto filas = datos->tEjercicios.recordCount();

    bool iniciada = false;
    auto vistos = observador.Ejecutar(
        [this] {
            elegirDelMenu("kvBotonActualizacion", QString::fromUtf8("Actualizar la Base de Datos"));
        },
        [&](QWidget* m) {
            if (auto* f = qobject_cast<QFileDialog*>(m)) {
                f->selectFile(QString::fromStdString(guion.string()));
                static_cast<QDialog*>(f)->done(QDialog::Accepted);
                return true;
            }
            if (m->objectName() == "FormActualizarBD" && !iniciada) {
                iniciada = true;
                QPointer<QWidget> p(m);
                QTimer::singleShot(0, m, [p] {
                    for (const char* b : {"suitempsuiButtonIniciarActualizacion", "BotonSalir"})
                        if (p)
                            if (auto* x = p->findChild<QPushButton*>(b))
                                x->click();
                });
                return true;
            }
            return Aceptar(m);
        });
    ASSERT_TRUE(iniciada) << Lista(vistos);
    ASSERT_TRUE(datos->BDAdministrador.isOpen());
    ASSERT_TRUE(datos->tEmpresas.active());
    EXPECT_EQ(datos->tEmpresas.fieldByName("CODIGO").asString(), "0001");
    ASSERT_TRUE(datos->tEjercicios.active());
    EXPECT_EQ(datos->tEjercicios.recordCount(), filas);
    EXPECT_EQ(datos->tEjercicios.fieldByName("IDEJERCICIOS").asInteger(), 9999);
    EXPECT_GT(datos->tEmpresas.recordCount(), 1u);
    // The script did run on it.
    db::Statement q(datos->BDAdministrador, datos->BDTAdministrador,
                    "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = "
                    "'PRUEBA_RECARGA'");
    q.openCursor();
    ASSERT_TRUE(q.fetch());
    EXPECT_EQ(q.value(0u).asInt(), 1);
}

// The most common laptop screen, 1366 by 768: the main window fits it and
// every button of both panels, in list and record view, lies inside.
TEST_F(Recorrido, TheMainWindowFitsA1366By768Screen) {
    arrancar();
    w->resize(1366, 768);
    QApplication::processEvents();
    EXPECT_LE(w->minimumSizeHint().width(), 1366);
    EXPECT_LE(w->minimumSizeHint().height(), 768);
    EXPECT_LE(w->width(), 1366);
    EXPECT_LE(w->height(), 768);
    const char* carpeta = std::getenv("LEDRA_SCREENSHOTS");
    auto revisar = [&](const char* vista) {
        QApplication::processEvents();
        int botones = 0;
        for (auto* b : w->findChildren<QAbstractButton*>()) {
            if (!b->isVisible())
                continue;
            ++botones;
            const QRect r(b->mapTo(w.get(), QPoint(0, 0)), b->size());
            EXPECT_TRUE(w->rect().contains(r))
                << vista << ": \"" << b->text().toStdString() << "\" queda fuera de la ventana ("
                << r.right() << "," << r.bottom() << ")";
        }
        EXPECT_GT(botones, 5) << vista;
        if (carpeta) {
            fs::create_directories(carpeta);
            w->grab().save(QString(carpeta) + "/principal_1366_" + vista + ".png");
        }
    };
    revisar("empresas_lista");
    pulsar("kvBotonFicha");
    revisar("empresas_ficha");
    pulsar("BotonUsuarios");
    revisar("usuarios_lista");
    pulsar("kvBotonFicha");
    revisar("usuarios_ficha");
}

// In the restricted mode the two spreadsheet imports are off, the rest of
// the menu stays.
TEST_F(Recorrido, TheRestrictedModeTurnsOffTheTwoSpreadsheetImportsOnly) {
    arrancar({"0"});
    pulsar("kvBotonFicha");
    pulsar("kvBotonImportaciones");
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    int activos = 0;
    for (QAction* a : menu->actions()) {
        const bool apagado =
            a->text() == QString::fromUtf8("Importación Excel: DIARIO y CUENTAS") ||
            a->text() == QString::fromUtf8("Importación Excel - Logic");
        EXPECT_EQ(a->isEnabled(), !apagado) << a->text().toStdString();
        activos += a->isEnabled();
    }
    EXPECT_EQ(activos, 8);
    menu->hide();
    EXPECT_FALSE(hallar<QLabel>("LabelNIFComunes")->isEnabled());
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
