/*
 * Runs the main window's start and end without any widget. Crear opens the administrator database
 * and makes sure the RUTAGESTIONDOCUMENTAL table exists. Mostrar reads the update folder and the
 * companies, then either publishes the program files (unattended) or finds the company's document
 * folder. Cerrar closes the datasets before the connections. All steps work on the shared TDatos
 * module and its flags ActualizacionTotalSN and CargandoSN, and they leave their results in fields
 * that the window reads after each step.
 */
#include "admin/shell/principal/arranque.h"

#include <filesystem>
#include <functional>
#include <iostream>

#include "admin/data/datos.h"
#include "admin/maintenance/actualizar_archivos.h"
#include "components/avance_proceso.h"
#include "components/interaccion.h"
#include "platform/system/app_info.h"
#include "platform/system/senales_terminacion.h"

namespace ledra {

namespace fs = std::filesystem;

namespace {

// The unattended publication stops between files when the system asks the
// program to end.
class AvanceHastaSenal final : public AvanceProceso {
  public:
    void iniciar(const std::string&, int) override {}
    void paso() override {}
    void texto(const std::string&) override {}
    // Progress is not shown; only the pending termination request is polled.
    bool cancelado() const override { return SenalesTerminacion::Pedida(); }
};

}  // namespace

std::string TituloPrincipal(const std::string& fileVersion, const std::string& comments) {
    return "  Administrador Ledra7 XE    Usuario: SYSDBA      Versión: " + fileVersion + "  -  " +
           comments;
}

Arranque::Arranque(TDatos& datos, Interaccion& ui, ModoArranque modo)
    : datos_(datos), ui_(ui), modo_(std::move(modo)) {}

bool Arranque::Crear() {
    // Reset first so that a desktop run never keeps the unattended setting.
    datos_.ActualizacionTotalSN = false;
    if (!modo_.desatendido) {
        if (!datos_.AbrirBDAdministracionN7())
            return false;
    } else {
        datos_.ActualizacionTotalSN = true;
        Credenciales sesion = datos_.CredencialesSesion();
        // The unattended mode's password replaces the session's password before the first attempt.
        sesion.Clave = modo_.password;
        datos_.PonerCredenciales(std::move(sesion));
        bool abierta = datos_.AbrirBDAdministracionN7();
        if (!abierta) {
            // A wrong password: ask for it once, then go on unattended.
            datos_.ActualizacionTotalSN = false;
            abierta = datos_.AbrirBDAdministracionN7();
            datos_.ActualizacionTotalSN = true;
        }
        if (!abierta)
            return false;
    }
    AsegurarTablaGestionDocumental();
    return true;
}

void Arranque::AsegurarTablaGestionDocumental() {
    try {
        std::string nombre;
        {
            // An inner block, so the query is closed and destroyed before any table is created.
            TkvIBQuery q(datos_.BDAdministrador, datos_.BDTAdministrador, "qTablas");
            q.setSelectSql(
                "SELECT RDB$RELATION_NAME AS NombreTabla FROM RDB$RELATIONS WHERE "
                "RDB$RELATION_NAME = \"RUTAGESTIONDOCUMENTAL\"");
            q.open();
            if (!q.isEmpty())
                nombre = q.fieldByName("NombreTabla").asString().substr(0, 21);
            q.close();
        }
        if (nombre == "RUTAGESTIONDOCUMENTAL")
            return;
        // Starts the transaction if needed; commitRetaining commits each statement and keeps the
        // transaction open for the next one.
        auto ejecutar = [&](const std::string& sql) {
            if (!datos_.BDTAdministrador.active())
                datos_.BDTAdministrador.start();
            datos_.IBSQLActualizacionInterna.setSql(sql);
            datos_.IBSQLActualizacionInterna.execute();
            datos_.IBSQLActualizacionInterna.unprepare();
            datos_.BDTAdministrador.commitRetaining();
        };
        ejecutar("CREATE TABLE RUTAGESTIONDOCUMENTAL (RUTA TKVOBSERVACIONES)");
        ejecutar("GRANT ALL ON RUTAGESTIONDOCUMENTAL TO PUBLIC WITH GRANT OPTION");
    } catch (const std::exception&) {
        // Any failure, whether in the check or in the creation, only sets the flag that hides the
        // document-management button.
        gestionDocumental_ = false;
    }
}

void Arranque::CargarEmpresas() {
    datos_.CargandoSN = true;
    // The years are filtered by the company on the current record after the reopen, which is the
    // first company.
    datos_.tEmpresas.close();
    datos_.tEmpresas.open();
    datos_.tEjercicios.close();
    datos_.tEjercicios.setParam("ParIdEmpresa", datos_.tEmpresas.fieldByName("IDEMPRESAS").value());
    datos_.tEjercicios.open();
    datos_.CargandoSN = false;
}

bool Arranque::Mostrar() {
    try {
        datos_.tRutaActualizacion.close();
        datos_.tRutaActualizacion.open();
        // A failure is told and the run goes on with the folder unread, which the unattended
        // branch then reports as not configured.
        rutaActualizacion_ = datos_.tRutaActualizacion.fieldByName("RUTA").asString();
    } catch (const std::exception& e) {
        ui_.mensaje(e.what());
    }
    try {
        CargarEmpresas();
        auto activo = datos_.tEmpresas.fieldByName("EJERCICIOACTIVO").value();
        if (!activo.isNull())
            datos_.tEjercicios.locate("IDEJERCICIOS", {activo});
    } catch (const std::exception& e) {
        // CargarEmpresas may have thrown while its loading flag was still set.
        datos_.CargandoSN = false;
        ui_.mensaje(e.what());
    }

    if (modo_.desatendido) {
        // The unattended run always ends; a failure is told and gives a
        // non-zero exit status, so that whoever scheduled it can see it.
        std::error_code ec;
        if (rutaActualizacion_.empty()) {
            ui_.mensaje("No hay carpeta de actualización configurada: no se ha publicado nada.");
        } else if (!fs::is_directory(rutaActualizacion_, ec)) {
            ui_.mensaje("La carpeta de actualización \"" + rutaActualizacion_ +
                        "\" no existe: no se ha publicado nada.");
        } else {
            try {
                AvanceHastaSenal avance;
                // Publishes from the installation folder derived from the program folder; a
                // termination signal stops the publication between files.
                ActualizarArchivos(CarpetaInstalacion(datos_.CarpetaPrograma()), rutaActualizacion_,
                                   avance);
                publicados_ = true;
                ui_.mensaje("Archivos de programa publicados en \"" + rutaActualizacion_ + "\".");
            } catch (const std::exception& e) {
                falloPublicacion_ = true;
                ui_.mensaje(e.what());
            }
        }
        return false;
    }

    datos_.AbrirBDGDocumental();
    rutaGDEmpresa_.clear();
    if (datos_.BDGDocumentalActivada && datos_.tEmpresas.active()) {
        std::string carpeta = datos_.tEmpresas.fieldByName("GDOCUMENTAL_NOMBRECARPETA").asString();
        if (!carpeta.empty()) {
            try {
                db::Statement q(datos_.BDGDocumental, datos_.BDTGDocumental,
                                "SELECT FIRST 1 RUTACARPETACOMPARTIDA FROM TIPOSDOCUMENTOS");
                q.openCursor();
                if (q.fetch())
                    rutaGDEmpresa_ = q.value(0u).asString() + "/" + carpeta;
                q.closeCursor();
            } catch (const std::exception& e) {
                // The document features of the company stay without a folder.
                ui_.mensaje("No se pudo leer la carpeta compartida de la gestión documental: " +
                            std::string(e.what()));
            }
        }
    }
    return true;
}

std::string Arranque::Titulo() const {
    return TituloPrincipal(InfoCompilada("FileVersion"), InfoCompilada("Comments"));
}

void Arranque::Cerrar() {
    // The program is ending: each step runs whatever the one before did, so
    // that the connections below still close (rolling back what was not
    // committed). A failure has nothing left to act on and goes to
    // standard error, the log of the unattended mode.
    auto paso = [](const char* que, const std::function<void()>& f) {
        try {
            f();
        } catch (const std::exception& e) {
            std::cerr << "Al cerrar " << que << ": " << e.what() << '\n';
        }
    };
    // The datasets close first, each on its own, and the connections they use close after them.
    for (data::DataSet* ds : std::initializer_list<data::DataSet*>{
             &datos_.tEmpresas, &datos_.tEjercicios, &datos_.qAccesoUsuarios,
             &datos_.qSeleccionAccesoUsuarios, &datos_.tUsuariosAcceso, &datos_.tusuarios,
             &datos_.tAccesoMenusUsuarios})
        paso(ds->name().c_str(), [ds] { ds->close(); });
    paso("BaseDatosAux", [this] { datos_.BaseDatosAux.close(); });
    datos_.CerrarBDContabilidad();
    datos_.CerrarBDAdministracionN7();
}

}  // namespace ledra
