// The installation settings in the administrator database and the two
// folder routines, on an embedded copy of the delivered databases.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QTimer>
#include <functional>

#include "admin/companies/configuracion_instalacion.h"
#include "admin/companies/form_configuracion.h"
#include "admin/companies/logica_empresas.h"
#include "platform/db/database.h"
#include "platform/db/statement.h"
#include "servidor_privado.h"
#include "usuarios_fixture.h"

namespace fs = std::filesystem;
using namespace ledra;
using namespace ledra::test;

namespace {

// Tests ConfiguracionInstalacion, which reads and writes installation settings in the
// administrator database. It also covers the folder routines CopiarCarpeta and BorrarCarpeta, and
// the click handlers that show configuration dialogs. conf() builds a new ConfiguracionInstalacion
// over the same connection and transaction on each call, and filas counts a table's rows.
// AlMostrarse answers each handler's modal dialog: a timer notices the dialog, optionally saves a
// screenshot, then lets the test fill it in and accept or reject it. The last test uses a private
// server to create and open a document database.
class Configuracion : public DatosUsuariosEmbebidos {
  protected:
    ConfiguracionInstalacion conf() {
        return ConfiguracionInstalacion(datos->BDAdministrador, datos->BDTAdministrador);
    }
    long long filas(const std::string& tabla) {
        // The table name is pasted into the SQL, and here it is only ever a fixed name.
        return Contar(datos->BDAdministrador, datos->BDTAdministrador,
                      "SELECT COUNT(*) FROM " + tabla);
    }
};

TEST_F(Configuracion, EachSettingLivesInTheOneRowItsTableGetsWhenFirstWritten) {
    ASSERT_EQ(filas("ACTUALIZACIONCLIENTES"), 0);
    // The switch first: a row with no folder, then the folder in that row.
    conf().GuardarNifComunes(true);
    EXPECT_TRUE(conf().NifComunesActivo());
    // Saving only the switch leaves the folder as an empty string in that row.
    EXPECT_EQ(conf().RutaActualizacion(), "");
    conf().GuardarRutaActualizacion("/srv/ledra/actualizaciones");
    conf().GuardarNifComunes(false);
    // Three writes across the two settings still leave a single row.
    EXPECT_EQ(filas("ACTUALIZACIONCLIENTES"), 1);
    EXPECT_FALSE(conf().NifComunesActivo());
    EXPECT_EQ(conf().RutaActualizacion(), "/srv/ledra/actualizaciones");

    conf().GuardarRutaGestionDocumental("srv:/datos/GESTION_DOCUMENTAL.FDB");
    conf().GuardarRutaGestionDocumental("srv:/otra/GESTION_DOCUMENTAL.FDB");
    EXPECT_EQ(filas("RUTAGESTIONDOCUMENTAL"), 1);
    // A second folder replaces the first in the same row, and the last one written is returned.
    EXPECT_EQ(conf().RutaGestionDocumental(), "srv:/otra/GESTION_DOCUMENTAL.FDB");

    auto [empresa, ejercicio] = NuevaEmpresa("0001", NuevaContabilidad("A.FDB"));
    (void)ejercicio;
    conf().GuardarCarpetaEmpresa(empresa, "EMPRESA_0001");
    EXPECT_EQ(Contar(datos->BDAdministrador, datos->BDTAdministrador,
                     "SELECT COUNT(*) FROM EMPRESAS WHERE GDOCUMENTAL_NOMBRECARPETA = "
                     "'EMPRESA_0001'"),
              1);
    // A company id that has no record makes the save throw.
    EXPECT_THROW(conf().GuardarCarpetaEmpresa(999999, "X"), std::runtime_error);
}

TEST_F(Configuracion, FoldersAreCopiedWholeAndRemovedToTheTrash) {
    const fs::path origen = dir.path() / "origen";
    fs::create_directories(origen / "sub");
    std::ofstream(origen / "Ledra7SQL.exe") << "v2";
    std::ofstream(origen / "sub" / "a.txt") << "a";
    const fs::path destino = dir.path() / "destino";
    fs::create_directories(destino);
    std::ofstream(destino / "Ledra7SQL.exe") << "v1";
    EXPECT_TRUE(CopiarCarpeta(origen, destino));
    std::ifstream f(destino / "Ledra7SQL.exe");
    std::string v;
    f >> v;
    // The copy overwrites the existing file at the destination ("v1" becomes "v2"), and the
    // subfolder is copied too.
    EXPECT_EQ(v, "v2");
    EXPECT_TRUE(fs::exists(destino / "sub" / "a.txt"));
    EXPECT_FALSE(CopiarCarpeta(dir.path() / "no-esta", destino));

    ::setenv("XDG_DATA_HOME", (dir.path() / "xdg").c_str(), 1);
    EXPECT_TRUE(BorrarCarpeta(origen));
    EXPECT_FALSE(fs::exists(origen));
    // A second removal fails because the folder is already gone.
    EXPECT_FALSE(BorrarCarpeta(origen));
}

// Acts on the next modal dialog the program shows: saves its picture when
// screenshots are asked for, then lets actuar fill it and close it.
class AlMostrarse {
  public:
    AlMostrarse(std::string captura, std::function<void(QDialog&)> actuar)
        : captura_(std::move(captura)), actuar_(std::move(actuar)) {
        QObject::connect(&reloj_, &QTimer::timeout, [this] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // The timer keeps firing, so hecho_ makes the callback act on only the first modal
            // QDialog it finds.
            if (!d || hecho_)
                return;
            hecho_ = true;
            // A screenshot is saved only when LEDRA_SCREENSHOTS names a folder and a file name was
            // given.
            if (const char* carpeta = std::getenv("LEDRA_SCREENSHOTS");
                carpeta && !captura_.empty()) {
                fs::create_directories(carpeta);
                d->grab().save(QString(carpeta) + "/" + QString::fromStdString(captura_));
            }
            // The actions used here call accept or reject, which ends the dialog's modal loop so
            // that the handler call returns.
            actuar_(*d);
        });
        // The timer ticks every 20 ms, and it keeps ticking inside the dialog's own modal event
        // loop.
        reloj_.start(20);
    }
    bool hecho() const { return hecho_; }

  private:
    std::string captura_;
    std::function<void(QDialog&)> actuar_;
    // reloj_ is declared after actuar_ and captura_, so it is destroyed first and the timer stops
    // before the state its callback uses goes away.
    QTimer reloj_;
    bool hecho_ = false;
};

TEST_F(Configuracion, TheLinksStoreTheFolderAndTheSwitchOnlyWhenAccepted) {
    {
        // A new installation: the switch first, in a row whose folder is empty.
        AlMostrarse w("configurar_nif_comunes.png", [](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), "Configurar N.I.F. Comunes");
            auto* c = d.findChild<QCheckBox*>("CheckBoxNIFComunes");
            EXPECT_FALSE(c->isChecked());
            c->setChecked(true);
            d.accept();
        });
        ConfigurarNIFComunesClick(*datos, nullptr);
        // hecho shows that the handler really showed a dialog, and that the checks inside the
        // action ran.
        EXPECT_TRUE(w.hecho());
    }
    EXPECT_TRUE(conf().NifComunesActivo());
    EXPECT_EQ(conf().RutaActualizacion(), "");
    // A reject first must store nothing, and then an accept must store the typed folder.
    for (bool aceptar : {false, true}) {
        AlMostrarse w("ruta_actualizacion.png", [aceptar](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), "Directorio de red compartido ");
            d.findChild<QLineEdit*>("EditRuta")->setText("/srv/compartido/Ledra7SQL");
            aceptar ? d.accept() : d.reject();
        });
        ConfigurarRutaCarpetaCompartidaClick(*datos, nullptr);
        EXPECT_TRUE(w.hecho());
        EXPECT_EQ(conf().RutaActualizacion(), aceptar ? "/srv/compartido/Ledra7SQL" : "");
    }
    // Both dialogs wrote into the row that the switch created, so there is still only one row.
    EXPECT_EQ(filas("ACTUALIZACIONCLIENTES"), 1);
    EXPECT_TRUE(conf().NifComunesActivo());
}

// The document database chosen through a server (the test's own): it is opened at once and
// the company record shows the shared folder followed by the company's.
TEST_F(Configuracion, ChoosingTheDocumentDatabaseOpensItAndShowsTheCompanyFolder) {
    ServidorPrivado servidor;
    // gd has the form host:path on the test's own server.
    const std::string gd =
        servidor.host() + ":" + (servidor.datos() / "GESTION_DOCUMENTAL.FDB").string();
    Credenciales c = datos->CredencialesSesion();
    c.Clave = servidor.password();
    // The session credentials get the server's password so that the handler can open gd.
    datos->PonerCredenciales(c);
    db::Database::create(gd, c.ParametrosConexion());
    {
        db::Database bd;
        bd.setParams(c.ParametrosConexion());
        bd.setLocation(gd);
        bd.open();
        db::Transaction tr(bd);
        db::executeSql(bd, tr, "CREATE TABLE TIPOSDOCUMENTOS (RUTACARPETACOMPARTIDA VARCHAR(200))");
        // The table is committed before the insert that uses it.
        tr.commit();
        db::executeSql(bd, tr, "INSERT INTO TIPOSDOCUMENTOS VALUES ('/srv/documentos')");
        tr.commit();
        bd.close();
    }
    auto [empresa, ejercicio] = NuevaEmpresa("0001", NuevaContabilidad("A.FDB"));
    Actual(empresa, ejercicio);
    conf().GuardarCarpetaEmpresa(empresa, "EMPRESA_0001");
    datos->tEmpresas.close();
    // tEmpresas is reopened so that it reads the folder name just saved, and it is then positioned
    // on the company.
    datos->tEmpresas.open();
    datos->tEmpresas.locate("IDEMPRESAS", {empresa});
    // The document database must not be active before the dialog is accepted.
    ASSERT_FALSE(datos->BDGDocumentalActivada);

    AlMostrarse w("gestion_documental.png", [&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "  Gestión Documental");
        d.findChild<QLineEdit*>("EditRuta")->setText(QString::fromStdString(gd));
        d.accept();
    });
    EXPECT_TRUE(BotonGestionDocumentalClick(*datos, nullptr));
    EXPECT_TRUE(w.hecho());
    EXPECT_EQ(conf().RutaGestionDocumental(), gd);
    TLogicaEmpresas logica(*datos);
    std::string mostrada = "<nada>";
    // MostrarRutaGD is replaced with a capture, so the shown path can be compared.
    logica.MostrarRutaGD = [&](const std::string& r) { mostrada = r; };
    logica.CambioEmpresa();
    // The shared folder from TIPOSDOCUMENTOS is joined with the company's folder.
    EXPECT_EQ(mostrada, "/srv/documentos/EMPRESA_0001");

    // A file that cannot be opened: no message, the folder hidden.
    ui.olvidar();
    // An empty screenshot name means this dialog is never saved as a picture.
    AlMostrarse otra("", [&](QDialog& d) {
        d.findChild<QLineEdit*>("EditRuta")
            ->setText(QString::fromStdString(servidor.host() + ":/no/existe/GD.FDB"));
        d.accept();
    });
    EXPECT_FALSE(BotonGestionDocumentalClick(*datos, nullptr));
    // The failed open must raise no notification, which is why the earlier ones were cleared.
    EXPECT_TRUE(ui.notificaciones().empty());
    logica.CambioEmpresa();
    EXPECT_EQ(mostrada, "");
    // The document database opened by the first accept is closed before servidor is destroyed at
    // the end of the test.
    datos->BDGDocumental.close();
}

}  // namespace
