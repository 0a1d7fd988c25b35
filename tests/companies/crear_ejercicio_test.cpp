// The creation of a company's next fiscal year, on a copy of a demo year's
// database and an embedded administrator database: the proposals, the whole
// button with its scripted answers, the refusals and a failure halfway.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "admin/companies/crear_ejercicio.h"
#include "admin/companies/proceso_crear_ejercicio.h"
#include "admin/companies/propuesta_ejercicio.h"
#include "admin/data/conexion_contabilidad.h"
#include "components/avance_proceso.h"
#include "entregadas.h"
#include "usuarios_fixture.h"

namespace fs = std::filesystem;
using namespace ledra;
using namespace ledra::test;

namespace {

// Each case gives the active year and its path. The expected proposal is always the following
// year, in the folder up to and including the path's last separator of either kind, with the
// active year inside the file name replaced by the new one. In "/d/A_2019_B_2019.fdb" only the
// first "2019" becomes "2020". A name with no year, such as "EMPRESA.FDB", is kept as it is.
TEST(PropuestaEjercicio, TheNextYearBesideTheActiveOneWithItsYearInTheName) {
    struct Caso {
        std::string ejercicio, ruta;
        std::string anyo, carpeta, nombre;
    };
    for (const Caso& c : std::vector<Caso>{
             {"2021", "SRV:/Ledra7SQL/Datos/EMPRESA_2021.FDB", "2022", "SRV:/Ledra7SQL/Datos/",
              "EMPRESA_2022.FDB"},
             {"2021", "SRV:C:\\Ledra7SQL\\Datos\\EMPRESA_2021.FDB", "2022",
              "SRV:C:\\Ledra7SQL\\Datos\\", "EMPRESA_2022.FDB"},
             {"2021", "/datos/EMPRESA.FDB", "2022", "/datos/", "EMPRESA.FDB"},
             {"2023", "/datos/0001/2023.FDB", "2024", "/datos/0001/", "2024.FDB"},
             {"2019", "/d/A_2019_B_2019.fdb", "2020", "/d/", "A_2020_B_2019.fdb"},
         }) {
        DatosEjercicio activo{7, c.ejercicio, "X", c.ruta};
        // The 2030 only matters when there is no active year, as the null case below shows. With
        // an active year the proposal ignores it.
        auto p = ProponerNuevoEjercicio(&activo, 2030);
        EXPECT_EQ(p.Ejercicio, c.anyo) << c.ruta;
        EXPECT_EQ(p.Carpeta, c.carpeta) << c.ruta;
        EXPECT_EQ(p.Nombre, c.nombre) << c.ruta;
    }
    // Without an active year the proposal falls back to the given year and has no folder or name,
    // so its location is empty.
    auto sin = ProponerNuevoEjercicio(nullptr, 2030);
    EXPECT_EQ(sin.Ejercicio, "2030");
    EXPECT_EQ(sin.Ubicacion(), "");

    // A name that already holds a year has it swapped, as in 2022 to 2024. A name without one gets
    // "_year" before its extension, and one without an extension also gets ".FDB". The extension's
    // case and kind are kept. "EMPRESA_1999.FDB" is expected to keep its 1999 and get "_2023"
    // added instead.
    for (auto [nombre, anyo, esperado] :
         std::vector<std::tuple<std::string, std::string, std::string>>{
             {"EMPRESA_2022.FDB", "2024", "EMPRESA_2024.FDB"},
             {"EMPRESA.FDB", "2022", "EMPRESA_2022.FDB"},
             {"EMPRESA", "2022", "EMPRESA_2022.FDB"},
             {"EMPRESA_2021.GDB", "2023", "EMPRESA_2023.GDB"},
             {"empresa_2021.fdb", "2023", "empresa_2023.fdb"},
             {"EMPRESA_1999.FDB", "2023", "EMPRESA_1999_2023.FDB"},
         })
        EXPECT_EQ(NombreConEjercicio(nombre, anyo), esperado) << nombre;
    // The separator added is of the folder's own style, backslash for "C:\\d". None is added when
    // the folder already ends in one.
    EXPECT_EQ(UnirCarpetaNombre("/d", "X.FDB"), "/d/X.FDB");
    EXPECT_EQ(UnirCarpetaNombre("C:\\d", "X.FDB"), "C:\\d\\X.FDB");
    EXPECT_EQ(UnirCarpetaNombre("/d/", "X.FDB"), "/d/X.FDB");
    // Refused: empty, three and five digits, a letter O among the digits, 1899, and a leading
    // sign.
    for (const char* malo : {"", "202", "20245", "2O24", "1899", "-202"})
        EXPECT_FALSE(EsEjercicioValido(malo)) << malo;
}

// A fingerprint of a table: rows and a hash of every value of every row.
struct Huella {
    // Number of rows read.
    long long filas = 0;
    // The row hashes folded together in the order the rows were read.
    std::size_t suma = 0;
    // The defaulted equality compares both fields, so whole maps of fingerprints can be compared
    // table by table.
    bool operator==(const Huella&) const = default;
};

Huella huella(db::Database& bd, db::Transaction& tr, const std::string& tabla) {
    // Ordering by the first column makes the same content give the same fingerprint whatever order
    // the database stores it in.
    db::Statement q(bd, tr, "SELECT * FROM " + tabla + " ORDER BY 1");
    q.openCursor();
    Huella h;
    const auto columnas = q.outputs().size();
    while (q.fetch()) {
        ++h.filas;
        std::string fila;
        for (unsigned k = 0; k < columnas; ++k)
            fila += (q.value(k).isNull() ? "<null>" : q.value(k).asString()) + "|";
        // Multiplying the running sum before mixing in the next row makes the result depend on row
        // order as well as content.
        h.suma = h.suma * 1000003u ^ std::hash<std::string>{}(fila);
    }
    q.closeCursor();
    return h;
}

class CrearEjercicios : public DatosUsuariosEmbebidos {
  protected:
    void SetUp() override {
        DatosUsuariosEmbebidos::SetUp();
        NuevosUsuarios(2);
        ruta2023 = dir.file("EMPRESA_2023.FDB");
        // The tests work on a copy of the delivered 2023 demo year, so the delivered file is never
        // changed.
        fs::copy_file(DemoEntregada() / "Datos" / "0001" / "2023.FDB", ruta2023);
        std::tie(empresa, ej2023) = NuevaEmpresa("0009", ruta2023, "2023");
        // The creation reads the company and year to work on from the data module, so they are
        // made current here before any test runs.
        Actual(empresa, ej2023);
        // Gives the users access to the 2023 year, which the creation must then reproduce for the
        // new year.
        accesos->GenerarAccesoAUsuarios(false);
        // This is the reference state that nadaCreado and the checks on the untouched old year
        // compare against.
        antes = huellas(ruta2023);
        // Drops whatever SetUp caused the scripted interface to record, so each test sees only its
        // own notifications.
        ui.olvidar();
    }

    std::map<std::string, Huella> huellas(const std::string& ruta) {
        // Each call opens its own connection to the year's database with the session credentials
        // and closes it before returning.
        ConexionContabilidad c(ruta, datos->CredencialesSesion());
        std::map<std::string, Huella> r;
        // Master data (chart, concepts, balance layouts) and movements (journal, VAT book,
        // portfolio) are both covered, so a change to either kind shows up.
        for (const char* t : {"DIARIO", "CUENTASAUXILIARES", "CUENTASMAYOR", "CONCEPTOS",
                              "LIBROIVA", "CARTERA", "TIPODIARIO", "EMPRESAS", "BALANCESNIC"})
            r[t] = huella(c.BD(), c.Transaccion(), t);
        c.Cerrar();
        return r;
    }
    long long contar(const std::string& sql) {
        // This runs inside the data module's own administrator transaction, so it also sees that
        // transaction's uncommitted changes.
        return Contar(datos->BDAdministrador, datos->BDTAdministrador, sql);
    }
    std::string activo() {
        db::Statement q(
            datos->BDAdministrador, datos->BDTAdministrador,
            "SELECT EJERCICIOACTIVO FROM EMPRESAS WHERE IDEMPRESAS = " + std::to_string(empresa));
        q.openCursor();
        // An empty string means the company row was not found.
        std::string v = q.fetch() ? q.value(0u).asString() : "";
        q.closeCursor();
        return v;
    }
    // Builds the callback through which the button asks for the new year. An empty argument means
    // the proposal's own year or location is taken.
    PedirNuevoEjercicio aceptar(std::string ejercicio = {}, std::string ubicacion = {}) {
        // The arguments are captured by copy because the callback runs later, inside the button,
        // after aceptar has returned.
        return [=, this](const std::string& nombre, const PropuestaEjercicio& p) {
            // Keeps what the button showed, so the test can check the company name and proposal it
            // offered.
            nombreVisto = nombre;
            propuesta = p;
            return std::optional<PeticionEjercicio>(
                PeticionEjercicio{0, ejercicio.empty() ? p.Ejercicio : ejercicio,
                                  ubicacion.empty() ? p.Ubicacion() : ubicacion});
        };
    }
    bool avisado(const std::string& texto) {
        // Both the text and the detail of each recorded notification are searched.
        for (const auto& n : ui.notificaciones())
            if ((n.texto + n.detalle).find(texto) != std::string::npos)
                return true;
        return false;
    }
    // Nothing of a year 2024 anywhere, the old year as it was.
    void nadaCreado() {
        EXPECT_FALSE(fs::exists(dir.file("EMPRESA_2024.FDB")));
        // A temporary copy is named after the target plus ".creando-", as the last test shows, so
        // any such name means a creation left work behind.
        for (const auto& f : fs::directory_iterator(dir.path()))
            EXPECT_EQ(f.path().string().find(".creando-"), std::string::npos) << f.path();
        // Only the 2023 year may be registered for the company.
        EXPECT_EQ(contar("SELECT COUNT(*) FROM EJERCICIOS WHERE ID_EMPRESAS = " +
                         std::to_string(empresa)),
                  1);
        EXPECT_EQ(activo(), std::to_string(ej2023));
        EXPECT_EQ(huellas(ruta2023), antes);
        // Even a refused or failed creation must end with the end-of-process message.
        EXPECT_TRUE(avisado("¡¡ PROCESO TERMINADO !!"));
    }

    std::string ruta2023;
    int empresa = 0, ej2023 = 0;
    // Fingerprints of the old year taken in SetUp, or retaken by a test after it changes that
    // database on purpose.
    std::map<std::string, Huella> antes;
    std::string nombreVisto;
    PropuestaEjercicio propuesta;
    // The progress object handed to every run.
    AvanceNulo avance;
};

TEST_F(CrearEjercicios, TheNextYearIsAnEmptiedCopyRegisteredActiveAndGrantedTheOldYearUntouched) {
    ui.responder(true);  // the backup
    // The backup is asked before the year is requested; the refusals test shows a declined backup
    // never reaches the callback.
    EXPECT_EQ(kvBotonCrearEjercicio(*datos, *accesos, aceptar(), avance),
              ResultadoCrearEjercicio::Creado);
    EXPECT_EQ(nombreVisto, "Empresa 0009");
    // The proposal follows the rules above: the active year is 2023, so the file EMPRESA_2023.FDB
    // gives 2024 and EMPRESA_2024.FDB in the same folder.
    EXPECT_EQ(propuesta.Ejercicio, "2024");
    EXPECT_EQ(propuesta.Ubicacion(), dir.file("EMPRESA_2024.FDB"));
    EXPECT_TRUE(avisado("¡¡ PROCESO TERMINADO !!"));
    // If an error was shown, the last notification's text is printed to explain the failure.
    EXPECT_FALSE(avisado("Error al Generar")) << ui.notificaciones().back().texto;

    const std::string nueva = dir.file("EMPRESA_2024.FDB");
    ASSERT_TRUE(fs::exists(nueva));
    EXPECT_EQ(huellas(ruta2023), antes) << "the old year is untouched";

    // Registered and active; the lists show it.
    auto& j = datos->tEjercicios;
    // After the creation the year dataset stands on the new year.
    EXPECT_EQ(j.fieldByName("EJERCICIO").asString(), "2024");
    EXPECT_EQ(j.fieldByName("RUTA").asString(), nueva);
    const int id = static_cast<int>(j.fieldByName("IDEJERCICIOS").asInteger());
    EXPECT_EQ(activo(), std::to_string(id));
    EXPECT_EQ(datos->tEmpresas.fieldByName("EJERCICIO").asString(), "2024");
    EXPECT_EQ(datos->IdEjercicioActivo, 0);

    // Every user of the old year may enter the new one.
    EXPECT_EQ(contar("SELECT COUNT(*) FROM USUARIOSACCESO WHERE ID_EJERCICIO_USUA = " +
                     std::to_string(id)),
              contar("SELECT COUNT(*) FROM USUARIOSACCESO WHERE ID_EJERCICIO_USUA = " +
                     std::to_string(ej2023)));
    // At least three users must reach the new year, so the equality above cannot hold just because
    // both counts are zero.
    EXPECT_GE(contar("SELECT COUNT(*) FROM USUARIOSACCESO WHERE ID_EJERCICIO_USUA = " +
                     std::to_string(id)),
              3);

    // The master data stays, the movements go, the year is stamped.
    auto despues = huellas(nueva);
    // These master tables must come across with identical content.
    for (const char* t : {"CUENTASMAYOR", "CONCEPTOS", "BALANCESNIC"})
        EXPECT_EQ(despues[t], antes[t]) << t;
    // Only the row count is compared here because the accounts' balances are emptied; the March
    // debit checked below starts at zero.
    EXPECT_EQ(despues["CUENTASAUXILIARES"].filas, antes["CUENTASAUXILIARES"].filas);
    // Without journal lines in the demo year, the emptiness check below would prove nothing.
    EXPECT_GT(antes["DIARIO"].filas, 0);
    EXPECT_EQ(despues["DIARIO"].filas, 0);
    EXPECT_EQ(despues["LIBROIVA"].filas, 0);
    EXPECT_EQ(despues["CARTERA"].filas, 0);

    // Generators and triggers work: a journal line gets its key and moves
    // the month's balance of its account.
    ConexionContabilidad c(nueva, datos->CredencialesSesion());
    auto leer = [&](const std::string& sql) {
        db::Statement q(c.BD(), c.Transaccion(), sql);
        q.openCursor();
        std::string v = q.fetch() ? q.value(0u).asString() : "";
        q.closeCursor();
        return v;
    };
    EXPECT_EQ(leer("SELECT EJERCICIO_EMP FROM EMPRESAS"), "2024");
    EXPECT_EQ(std::stod(leer("SELECT MES03DEBE_CTA FROM CUENTASAUXILIARES WHERE CODIGO_CTA = "
                             "'57000000'")),
              0.0);
    // The line is inserted without an id so that the database must supply it. Its date, 15 March,
    // sends its 125.5 debit to the account's March debit column.
    db::executeSql(c.BD(), c.Transaccion(),
                   "INSERT INTO DIARIO (TIPOX_DIA, NUMASIENTOORIGINAL_DIA, LINEA_DIA, CUENTA_DIA, "
                   "DEBEHABER_DIA, ID_TIPODIARIO_DIA, FECHAASIENTO_DIA, IMPORTEDEBE_DIA, "
                   "IMPORTEHABER_DIA, TIPOASIENTO_DIA) VALUES (0, 1, 1, '57000000', 'D', 1, "
                   "'15.03.2024', 125.5, 0, 0)");
    EXPECT_NE(leer("SELECT IDDIARIO_DIA FROM DIARIO"), "");
    EXPECT_EQ(std::stod(leer("SELECT MES03DEBE_CTA FROM CUENTASAUXILIARES WHERE CODIGO_CTA = "
                             "'57000000'")),
              125.5);
    // Undoes the test line so the new year stays as it was created.
    c.Transaccion().rollback();
    // The users are in the new database.
    EXPECT_GE(std::stoi(leer("SELECT COUNT(*) FROM USUARIOS")), 3);
    c.Cerrar();
}

// A new year 2008 must be converted to the 2007 chart before anyone works in
// it: the conversion given by the window layer runs on the new year.
TEST_F(CrearEjercicios, ANewYear2008RunsTheChartConversionOnIt) {
    ui.responder(true);  // the backup
    std::vector<std::string> convertidos;
    // The conversion records the year and path of the current year row at the moment it is called.
    // This proves it runs with the new 2008 year made current.
    ConversionNIC convertir = [&] {
        convertidos.push_back(datos->tEjercicios.fieldByName("EJERCICIO").asString() + " " +
                              datos->tEjercicios.fieldByName("RUTA").asString());
    };
    const std::string nueva = dir.file("EMPRESA_2008.FDB");
    EXPECT_EQ(kvBotonCrearEjercicio(*datos, *accesos, aceptar("2008", nueva), avance, nullptr,
                                    nullptr, convertir),
              ResultadoCrearEjercicio::Creado);
    ASSERT_EQ(convertidos.size(), 1u);
    EXPECT_EQ(convertidos[0], "2008 " + nueva);
    // Because the conversion ran, the notice that one is still pending must not appear.
    EXPECT_FALSE(avisado(kConversionPendiente2008));
    EXPECT_TRUE(avisado("¡¡ PROCESO TERMINADO !!"));
}

TEST_F(CrearEjercicios, RefusalsCreateNothingAndStillEndTheProcess) {
    // The backup declined.
    ui.responder(false);
    bool preguntado = false;
    // Declining the backup ends the creation before the year is asked for, so the callback must
    // never run.
    EXPECT_EQ(kvBotonCrearEjercicio(
                  *datos, *accesos,
                  [&](const std::string&, const PropuestaEjercicio&) {
                      preguntado = true;
                      return std::optional<PeticionEjercicio>();
                  },
                  avance),
              ResultadoCrearEjercicio::Rechazado);
    EXPECT_FALSE(preguntado);
    nadaCreado();

    // The target file exists.
    ui.olvidar();
    const std::string ocupado = dir.file("OCUPADO_2024.FDB");
    { std::ofstream(ocupado) << "no tocar"; }
    // Calling the operation directly skips the backup question and the year request.
    CrearEjercicio op(*datos);
    // The nested try inspects the message and then rethrows, so EXPECT_THROW still sees the
    // exception type.
    EXPECT_THROW(
        try {
            op.Ejecutar({empresa, "2024", ocupado}, avance);
        } catch (const ErrorCrearEjercicio& e) {
            // No year uses it: it is named as what a killed creation may
            // have left.
            const std::string t = e.what();
            // rfind at position 0 checks that the message starts with the file-exists text.
            EXPECT_EQ(t.rfind(kFicheroYaExiste, 0), 0u) << t;
            EXPECT_NE(t.find("Ningún ejercicio de la instalación usa " + ocupado),
                      std::string::npos)
                << t;
            throw;
        },
        ErrorCrearEjercicio);
    std::ifstream f(ocupado);
    std::string contenido;
    std::getline(f, contenido);
    // The existing file's content is intact, so the creation never overwrote it.
    EXPECT_EQ(contenido, "no tocar");
    // Removed so that the next cases fail for their own reason and not for this file.
    fs::remove(ocupado);

    // Another attachment open on the old year.
    {
        // A second attachment stays open on the old year while the copy is attempted. The creation
        // must refuse, and reaching ADD_FAILURE means it went ahead anyway.
        ConexionContabilidad otro(ruta2023, datos->CredencialesSesion());
        try {
            op.Ejecutar({empresa, "2024", dir.file("EMPRESA_2024.FDB")}, avance);
            ADD_FAILURE() << "copied while attached";
        } catch (const ErrorCrearEjercicio& e) {
            EXPECT_NE(std::string(e.what()).find("usuarios conectados"), std::string::npos)
                << e.what();
        }
        // Closed before the next case so that case fails only on its two-digit year.
        otro.Cerrar();
    }
    // A year that is not a year.
    EXPECT_THROW(op.Ejecutar({empresa, "24", dir.file("EMPRESA_2024.FDB")}, avance),
                 ErrorCrearEjercicio);
    // The direct calls above are not the button, so the end message that nadaCreado expects is
    // posted by the test itself.
    ui.mensaje("¡¡ PROCESO TERMINADO !!");
    nadaCreado();
}

TEST_F(CrearEjercicios, AFailureHalfwayLeavesTheOldYearActiveAndNoTraceOfTheNewOne) {
    // The cleaning cannot delete the journal: a rule of the old database
    // travels with the copy.
    {
        ConexionContabilidad c(ruta2023, datos->CredencialesSesion());
        // The exception is committed on its own first, so the trigger created next can raise it by
        // name.
        db::executeSql(c.BD(), c.Transaccion(),
                       "CREATE EXCEPTION EXNOBORRAR 'El diario no se borra'");
        c.Transaccion().commit();
        db::executeSql(c.BD(), c.Transaccion(),
                       "CREATE TRIGGER BLOQUEO_DIARIO FOR DIARIO BEFORE DELETE AS BEGIN "
                       "EXCEPTION EXNOBORRAR; END");
        c.Cerrar();
    }
    // The old database now carries the trigger, so the reference state is taken again.
    antes = huellas(ruta2023);
    ui.responder(true);
    EXPECT_EQ(kvBotonCrearEjercicio(*datos, *accesos, aceptar(), avance),
              ResultadoCrearEjercicio::Fallido);
    EXPECT_TRUE(avisado("Error al Generar el Nuevo Ejercicio"));
    // The database's own message reaches the user in the notifications.
    EXPECT_TRUE(avisado("El diario no se borra"));
    nadaCreado();
    // The year dataset is back on the 2023 year.
    EXPECT_EQ(datos->tEjercicios.fieldByName("IDEJERCICIOS").asInteger(), ej2023);

    // Stopped at the registration: another transaction holds the company
    // row, and the registration does not wait for it.
    {
        ConexionContabilidad c(ruta2023, datos->CredencialesSesion());
        // Without the trigger the cleaning succeeds, so this run gets as far as the registration.
        db::executeSql(c.BD(), c.Transaccion(), "DROP TRIGGER BLOQUEO_DIARIO");
        c.Cerrar();
    }
    antes = huellas(ruta2023);
    ui.olvidar();
    CrearEjercicio op(*datos);
    // Just before the registration stage, a no-op update on the company row in the data module's
    // transaction holds a lock on that row. The creation's registration must then fail instead of
    // waiting for it.
    op.AntesDeEtapa = [&](const std::string& etapa) {
        if (etapa == "registro")
            db::executeSql(datos->BDAdministrador, datos->BDTAdministrador,
                           "UPDATE EMPRESAS SET EJERCICIOACTIVO = EJERCICIOACTIVO");
    };
    EXPECT_THROW(op.Ejecutar({empresa, "2024", dir.file("EMPRESA_2024.FDB")}, avance),
                 ErrorCrearEjercicio);
    // Releases the lock and drops the no-op update, so the checks in nadaCreado read the stored
    // state.
    datos->BDTAdministrador.rollbackRetaining();
    ui.mensaje("¡¡ PROCESO TERMINADO !!");
    nadaCreado();
}

}  // namespace

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "admin/companies/form_crear_nuevo_ejercicio.h"

namespace {

TEST(FormCrearNuevoEjercicio, ProposesRenamesWithTheYearAndGivesTheRequest) {
    InteraccionGuion ui;
    // The proposal's folder and name, joined, are what the dialog should show as the file.
    PropuestaEjercicio p{"2025", "/srv/ledra/Datos/", "EMPRESA_2025.FDB"};
    TFormCrearNuevoEjercicio w(ui, "PRUEBAS S.L.", p);
    w.show();
    QApplication::processEvents();
    EXPECT_EQ(w.windowTitle(), "  Crear Nuevo Ejercicio");
    EXPECT_EQ(w.LabelTitulo()->text(), "Creación de Nuevo Ejercicio Contabilidad");
    EXPECT_TRUE(w.EditNombre()->isReadOnly());
    EXPECT_EQ(w.LabelFichero()->text(), "/srv/ledra/Datos/EMPRESA_2025.FDB");
    // A screenshot of the dialog is saved only when the screenshot environment variable names a
    // folder.
    if (const char* carpeta = std::getenv("LEDRA_SCREENSHOTS")) {
        std::filesystem::create_directories(carpeta);
        EXPECT_TRUE(w.grab().save(QString(carpeta) + "/crear_nuevo_ejercicio.png"));
    }
    // The year unchanged keeps the name; a new year renames it.
    w.EjercicioCambiado();
    EXPECT_EQ(w.EditNombre()->text(), "EMPRESA_2025.FDB");
    w.EditEjercicio()->setText("2027");
    // A changed year renames the file: EMPRESA_2025.FDB with 2027 becomes EMPRESA_2027.FDB, and
    // the shown location follows.
    w.EjercicioCambiado();
    EXPECT_EQ(w.EditNombre()->text(), "EMPRESA_2027.FDB");
    EXPECT_EQ(w.LabelFichero()->text(), "/srv/ledra/Datos/EMPRESA_2027.FDB");
    // The folder chooser cancelled leaves the folder empty.
    ui.responder(Cancelar{});
    w.ElegirCarpeta();
    EXPECT_EQ(w.EditCarpeta()->text(), "");
    w.EditCarpeta()->setText("/otra");
    // A year that is not one is refused and the dialog stays.
    w.EditEjercicio()->setText("27");
    // The two-digit year is refused with one error notice, and the dialog gives no request.
    w.Aceptar();
    EXPECT_FALSE(w.Peticion());
    EXPECT_EQ(ui.notificaciones("AvisoError").size(), 1u);
    w.EditEjercicio()->setText("2027");
    w.Aceptar();
    ASSERT_TRUE(w.Peticion());
    EXPECT_EQ(w.Peticion()->Ejercicio, "2027");
    // The location joins the folder typed by hand with the renamed file: "/otra" plus "/" plus
    // "EMPRESA_2027.FDB".
    EXPECT_EQ(w.Peticion()->Ubicacion, "/otra/EMPRESA_2027.FDB");
    EXPECT_EQ(w.result(), QDialog::Accepted);
}

}  // namespace

namespace {

// The same through the server on 127.0.0.1: the copy goes through the
// server's backup and restore, and the new year's location keeps the
// server form.
TEST_F(CrearEjercicios, ThroughTheServerTheCopyIsTheServersBackupAndRestore) {
    // The test is skipped when no server is configured.
    LEDRA_REQUIRE_SERVER();
    TempDir base{true};
    const fs::path carpeta = base.path() / "Datos";
    fs::create_directories(carpeta);
    // The folder and file are opened to every account, so a server process running under another
    // account can read and write them.
    fs::permissions(carpeta, fs::perms::owner_all | fs::perms::group_all | fs::perms::others_all,
                    fs::perm_options::replace);
    const fs::path fichero = carpeta / "EMP_2023.FDB";
    fs::copy_file(ruta2023, fichero);
    fs::permissions(fichero, fs::perms::all, fs::perm_options::replace);
    // The "host:path" form makes the connection go through the server instead of embedded access.
    const std::string enServidor = serverEnv().host + ":" + fichero.string();
    Credenciales c = datos->CredencialesSesion();
    // The server checks the password, so the session credentials take the server's.
    c.Clave = serverEnv().password;
    datos->PonerCredenciales(c);
    // Points the 2023 year at the server copy. It is committed, with the transaction kept open, so
    // the creation's own connections see it.
    db::executeSql(datos->BDAdministrador, datos->BDTAdministrador,
                   "UPDATE EJERCICIOS SET RUTA = '" + enServidor +
                       "' WHERE IDEJERCICIOS = " + std::to_string(ej2023));
    datos->BDTAdministrador.commitRetaining();

    CrearEjercicio op(*datos);
    // The new year's location is given in the same server form, and the result must keep it.
    const std::string nueva = serverEnv().host + ":" + (carpeta / "EMP_2024.FDB").string();
    DatosEjercicio d = op.Ejecutar({empresa, "2024", nueva}, avance);
    EXPECT_EQ(d.Ruta, nueva);
    EXPECT_EQ(activo(), std::to_string(d.IdEjercicio));
    auto despues = huellas(nueva);
    EXPECT_EQ(despues["DIARIO"].filas, 0);
    EXPECT_EQ(despues["CUENTASMAYOR"], antes["CUENTASMAYOR"]);
    for (const auto& f : fs::directory_iterator(carpeta))
        EXPECT_EQ(f.path().string().find(".creando-"), std::string::npos) << f.path();
    // The old year's journal, read through the server, still holds every row.
    EXPECT_EQ(huellas(enServidor)["DIARIO"], antes["DIARIO"]);
}

}  // namespace

// What a creation killed halfway left: its temporary copy of a process
// that no longer runs goes, and the user is told.
TEST_F(CrearEjercicios, TheTemporaryCopyOfAKilledCreationIsRemovedAndTold) {
    const std::string destino = dir.file("EMPRESA_2024.FDB");
    // A process number nobody uses: a child that has ended.
    const pid_t muerto = ::fork();
    if (muerto == 0)
        _exit(0);
    ::waitpid(muerto, nullptr, 0);
    // A leftover temporary copy named after the target with the dead process's number, as an
    // interrupted creation would leave it.
    const std::string resto = destino + ".creando-" + std::to_string(muerto);
    { std::ofstream(resto) << "a medias"; }
    ui.olvidar();
    CrearEjercicio op(*datos);
    // The creation still succeeds and removes the leftover before its own copy.
    const DatosEjercicio nuevo = op.Ejecutar({empresa, "2024", destino}, avance);
    EXPECT_EQ(nuevo.Ejercicio, "2024");
    EXPECT_FALSE(fs::exists(resto));
    const auto avisos = ui.notificaciones("Aviso");
    ASSERT_FALSE(avisos.empty());
    // The notice's detail names the removed file.
    EXPECT_NE(avisos[0].detalle.find("Se ha borrado " + resto), std::string::npos)
        << avisos[0].detalle;
}
