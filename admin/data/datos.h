#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "admin/data/conexion_contabilidad.h"
#include "admin/data/credenciales.h"
#include "admin/data/ficheros.h"
#include "admin/data/ubicaciones.h"
#include "components/kv_ib_dataset.h"
#include "components/kv_ib_query.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"
#include "platform/system/registro.h"
#include "platform/system/resultado.h"

namespace ledra {

class Interaccion;

// The error says that a connection no longer works (lost, shut down, or a
// failed read or write on the network).
bool EsConexionPerdida(const db::Error& E);

// The administrator data module: every connection of the program, the
// datasets over the administrator database, the session's credentials and
// the state of the running program. One exists for the whole run.
class TDatos {
  public:
    // carpetaPrograma is the folder of the installation, where the
    // administrator database and the templates lie; montajes tell where
    // other hosts' folders are mounted here.
    TDatos(Interaccion& interaccion, const Registro& registro,
           std::filesystem::path carpetaPrograma, std::vector<Montaje> montajes = {});
    ~TDatos();
    TDatos(const TDatos&) = delete;
    TDatos& operator=(const TDatos&) = delete;

  private:
    // Declared before Password, which is a view of them.
    Credenciales credenciales_;

  public:
    // The session's credentials (SYSDBA and the password typed at the
    // login), handed to what opens a connection or starts a server tool.
    const Credenciales& CredencialesSesion() const { return credenciales_; }
    void PonerCredenciales(Credenciales c) { credenciales_ = std::move(c); }
    // The session's password, a view of the credentials.
    ClaveSesion Password{credenciales_};

    // State of the running program.
    bool PrimeraVez = true;
    bool ActualizacionTotalSN = false;
    std::string Ruta;
    bool BDGDocumentalActivada = false;
    int IdEjercicioActivo = 0;
    bool ContinuarProcesoSN = true;
    bool CargandoSN = false;

    // Connections, each with its transaction.
    db::Database BDAdministrador;
    db::Transaction BDTAdministrador;
    // The accounting database open now (AbrirBDContabilidad); BDContabilidad
    // and BDTContabilidad are its connection and transaction.
    ConexionContabilidad Contabilidad;
    db::Database& BDContabilidad;
    db::Transaction& BDTContabilidad;
    db::Database BDGDocumental;
    db::Transaction BDTGDocumental;
    db::Database BDAdministradorN7;
    db::Transaction BDTAdministradorN7;
    db::Database BaseDatosAux;
    db::Transaction IBTransactionBaseDatosAux;

    // Datasets over the administrator database.
    TkvIBDataSet tEmpresas;
    TkvIBDataSet tEjercicios;
    TkvIBDataSet tusuarios;
    TkvIBDataSet tUsuariosAcceso;
    TkvIBDataSet tAccesoMenusUsuarios;
    TkvIBDataSet tRutaActualizacion;
    TkvIBDataSet tRutaBDGestionDocumental;
    TkvIBQuery qAccesoUsuarios;
    TkvIBQuery qSeleccionAccesoUsuarios;
    TkvIBQuery qAccesoTotalUsuario;
    TkvIBQuery qTipoAccesoMenu;
    TkvIBQuery qConsulta;
    TkvIBQuery qAccesos;
    // Runs the structure statements on the administrator database.
    db::Statement IBSQLActualizacionInterna;

    // The login window: the password typed, or nothing when it was cancelled.
    std::function<std::optional<std::string>()> MostrarLogin;
    // Ends the program (the main window closes and the run ends).
    std::function<void()> TerminarPrograma;
    bool ProgramaTerminado() const { return terminado_; }

    bool AbrirBDAdministracionN7();
    void CerrarBDAdministracionN7();
    bool AbrirBDContabilidad(const std::string& Ruta);
    void CerrarBDContabilidad();
    void AbrirBDGDocumental();
    bool AbrirBDAdministracionN7SQL();
    void CerrarBDAdministracionN7SQL();
    std::string GetIBServerDataBase();
    // Shows the Spanish message of a server error; a wrong password asks
    // for it again and reopens the administrator database (not in the
    // unattended mode). Errors not from the server show nothing.
    void ErrorBaseDatos(const db::Error& E);
    // Tells the user about an error that ended an operation: a server error
    // through ErrorBaseDatos, any other as a plain message.
    void MostrarError(const std::exception& e);
    // After the message of a lost connection: asks whether to connect again,
    // and does so (again while the user says yes and it fails).
    void OfrecerReconexion();
    // Opens the administrator database again with the password in use, after
    // letting the dead connections go, and reopens the datasets that were
    // open on the records they showed. Edits that were not posted are lost:
    // the user is told. False, with the error shown, when it cannot connect.
    bool Reconectar();
    // Copies the template database for a new company's year to Ruta.
    Resultado Alta(const std::string& Ejercicio);
    // Moves the file Ruta to the trash.
    ResultadoBaja Baja();

    void Actualizacion_Interna_BD();
    void Actualizar_BD_Admin(const std::string& Cadena);

    const std::filesystem::path& CarpetaPrograma() const { return carpetaPrograma_; }
    const std::vector<Montaje>& Montajes() const { return montajes_; }
    // Where the administrator database is opened from.
    std::string UbicacionBDAdministrador() const;
    // The parameter lines of a connection with the session's credentials.
    std::vector<std::string> ParametrosConexion(bool minusculas = false) const {
        return credenciales_.ParametrosConexion(minusculas);
    }
    // Times the internal update of the administrator database has run.
    int EjecucionesActualizacionInterna() const { return actualizacionesInternas_; }
    Interaccion& interaccion() { return ui_; }

  private:
    // Shows the message; true when the login must be repeated.
    bool MostrarErrorBaseDatos(const db::Error& E);
    void Terminar();
    void CerrarConexion(db::Database& bd, db::Transaction& tr,
                        std::initializer_list<data::DataSet*> conjuntos);
    void PrepararConjuntos();

    Interaccion& ui_;
    const Registro& registro_;
    std::filesystem::path carpetaPrograma_;
    std::vector<Montaje> montajes_;
    bool terminado_ = false;
    int actualizacionesInternas_ = 0;
};

}  // namespace ledra
