#include "admin/maintenance/copia_seguridad.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "admin/data/datos.h"
#include "admin/maintenance/usuarios_conectados.h"
#include "components/interaccion.h"
#include "platform/system/equipo.h"

namespace fs = std::filesystem;

namespace ledra {

namespace {

constexpr const char* kErrorGrave =
    "Error grave: Se ha producido un error al intentar realizar la copia de seguridad de la BD "
    "compruebe que tiene espacio suficiente en disco y derechos suficientes";

std::string Mayusculas(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string SinBlancos(std::string s) {
    std::replace(s.begin(), s.end(), ' ', '_');
    return s;
}

// Copies origen to destino through a temporary name, so destino is either
// missing or complete.
void CopiarCompleto(const fs::path& origen, const fs::path& destino) {
    fs::path temporal = destino;
    temporal += ".tmp";
    fs::copy_file(origen, temporal, fs::copy_options::overwrite_existing);
    fs::rename(temporal, destino);
}

}  // namespace

std::string NombreBackupCopia(const std::string& B) {
    return B.size() < 3 ? B + "gbk" : B.substr(0, B.size() - 3) + "gbk";
}

std::string NombreCopiaSegura(const std::string& B, std::chrono::system_clock::time_point momento) {
    std::time_t t = std::chrono::system_clock::to_time_t(momento);
    std::tm local{};
    localtime_r(&t, &local);
    char texto[32];
    std::strftime(texto, sizeof texto, "%d.%m.%Y_%H.%M.%S", &local);
    return B + "." + texto;
}

std::string NombreAparcado(const std::string& B) {
    if (B.size() < 4)
        return B + "_BACKUP";
    return B.substr(0, B.size() - 4) + "_BACKUP" + B.substr(B.size() - 4);
}

TCopiaDeSeguridad::TCopiaDeSeguridad(TDatos& datos, const Registro* registro,
                                     VentanaProgresoIB* ventana)
    : IbManager(datos.interaccion(), registro, ventana), datos_(datos) {
    IbManager.PageSize = TPageSize::tp8192;
    IbManager.Username = "SYSDBA";
}

std::string TCopiaDeSeguridad::RutaLocal(const std::string& ubicacion) const {
    return RutaRed(ubicacion, NombreEquipo(), datos_.Montajes()).value_or(ubicacion);
}

std::string TCopiaDeSeguridad::NombreEjercicio() const {
    auto& e = datos_.tEjercicios;
    if (e.active() && !e.isEmpty())
        return e.fieldByName("NOMBRE").asString();
    return fs::path(RutaLocal(BaseDeDatos)).filename().string();
}

void TCopiaDeSeguridad::FormCreate() {
    VerMensajesSN = false;
    IbManager.Password = datos_.Password;
    auto& e = datos_.tEjercicios;
    if (e.active() && !e.isEmpty())
        BaseDeDatos = e.fieldByName("RUTA").asString();
    GuardarEn = NombreBackupCopia(RutaLocal(BaseDeDatos));
}

void TCopiaDeSeguridad::MarcarModificacion() {
    // The datasets put the time in FECHAMODIFICACION when edited.
    auto& empresas = datos_.tEmpresas;
    auto& ejercicios = datos_.tEjercicios;
    if (!empresas.active() || empresas.isEmpty() || !ejercicios.active() || ejercicios.isEmpty())
        return;
    try {
        empresas.edit();
        empresas.post();
        ejercicios.edit();
        ejercicios.post();
    } catch (const std::exception&) {
        if (empresas.editing())
            empresas.cancel();
        if (ejercicios.editing())
            ejercicios.cancel();
    }
}

bool TCopiaDeSeguridad::BotonCrearCopiaClick() {
    Interaccion& ui = datos_.interaccion();
    const std::string local = RutaLocal(BaseDeDatos);
    if (BaseDeDatos.empty() || !fs::exists(local)) {
        ui.AvisoError("El Fichero NO EXISTE ",
                      "El fichero de Base de Datos : " + BaseDeDatos +
                          " NO EXISTE.\r\n\r\n Si no esta seguro de lo que hace no haga nada. "
                          "\r\n\r\n Realice una copia de seguridad de su Base de Datos. ");
        return false;
    }
    IbManager.Filename = BaseDeDatos;
    IbManager.Destination = GuardarEn;
    if (IbManager.Backup(false, true)) {
        MarcarModificacion();
        return true;
    }
    ui.AvisoError("Error ",
                  "¡¡ Ha ocurrido un error en el proceso de \t\ncreación de la copia de "
                  "seguridad !!");
    return false;
}

bool TCopiaDeSeguridad::RealizarCopiaSeguridadBD() {
    const fs::path local = RutaLocal(BaseDeDatos);
    RutaDeDestino = NombreAparcado(BaseDeDatos);
    const fs::path aparcado = RutaLocal(RutaDeDestino);
    try {
        if (fs::exists(local)) {
            CopiaSegura = NombreCopiaSegura(local.string(), std::chrono::system_clock::now());
            fs::remove(CopiaSegura);
            CopiarCompleto(local, CopiaSegura);
            fs::rename(local, aparcado);
        }
    } catch (const std::exception&) {
        throw std::runtime_error(kErrorGrave);
    }
    return true;
}

bool TCopiaDeSeguridad::BotonRestaurarCopiaClick() {
    Interaccion& ui = datos_.interaccion();
    if (VerUsuariosConectados(datos_, NombreEjercicio(), BaseDeDatos, true))
        return false;
    if (VerMensajesSN &&
        !ui.ConfirmarProceso(
            "Restaurar Copia Seguridad",
            "Este proceso restaura una copia de seguridad (.GBK) de la B.Datos de Contablidad "
            "(Empresa y Año).\r\n---------------------------------------------------------------"
            "------------------------\r\nDeberá asegurarse que Empresa y Año destino sea los "
            "correctos.\r\n\r\nLos datos quedarán sustituidos por los de la copia.",
            0))
        return false;
    if (GuardarEn.empty() || !fs::exists(GuardarEn)) {
        ui.AvisoError("El Fichero NO EXISTE ",
                      "El fichero de Backup : " + GuardarEn +
                          " NO EXISTE.\r\n\r\n Realice primero un Backup de la base de datos. "
                          "\r\n\r\n Si no esta seguro de lo que hace no haga nada. \r\n\r\n "
                          "Realice una copia de seguridad de su Base de Datos. ");
        return false;
    }
    // The program's own connection to this database goes before the file does.
    if (datos_.BDContabilidad.isOpen() &&
        DividirUbicacion(datos_.BDContabilidad.location()) == DividirUbicacion(BaseDeDatos))
        datos_.CerrarBDContabilidad();
    try {
        RealizarCopiaSeguridadBD();
    } catch (const std::exception& e) {
        ui.AvisoError("Error ", e.what());
        return false;
    }
    IbManager.Filename = RutaDeDestino;
    IbManager.Destination = GuardarEn;
    std::string activo;
    if (datos_.tEmpresas.active() && !datos_.tEmpresas.isEmpty())
        activo = datos_.tEmpresas.fieldByName("RUTA").asString();
    const std::string nombreActivo = fs::path(RutaLocal(activo)).filename().string();
    const bool cerrarAdministrador =
        Mayusculas(nombreActivo) == Mayusculas(std::string(kFicheroAdministrador));
    if (cerrarAdministrador)
        datos_.CerrarBDAdministracionN7();

    bool ok = false;
    try {
        ok = IbManager.Restore(false, true);
    } catch (const std::exception& e) {
        ui.AvisoError("Error ", e.what());
    }
    if (!ok)
        ui.AvisoError("Error ",
                      "¡¡ Ha ocurrido un error en el proceso de \r\nrestauración de la copia de "
                      "seguridad !!");

    const fs::path local = RutaLocal(BaseDeDatos);
    const fs::path aparcado = RutaLocal(RutaDeDestino);
    std::error_code ec;
    if (ok) {
        fs::rename(aparcado, local, ec);
    } else if (!CopiaSegura.empty() && fs::exists(CopiaSegura)) {
        // The parked file may be gone or half rebuilt by the tool, and was
        // shut down: the old database comes back from the safety copy.
        fs::remove(aparcado, ec);
        try {
            CopiarCompleto(CopiaSegura, local);
        } catch (const std::exception&) {
        }
    } else {
        fs::rename(aparcado, local, ec);
    }

    if (datos_.BDAdministrador.isOpen())
        MarcarModificacion();
    else if (cerrarAdministrador)
        datos_.AbrirBDAdministracionN7();
    return ok;
}

bool RealizarCopiaDeSeguridad(TDatos& datos, const Registro* registro, VentanaProgresoIB* ventana) {
    std::string ruta;
    if (datos.tEjercicios.active() && !datos.tEjercicios.isEmpty())
        ruta = datos.tEjercicios.fieldByName("RUTA").asString();
    const bool seguir = datos.interaccion().ConfirmarProceso(
        "Nuevo Ejercicio: COPIA SEGURIDAD",
        "Copia de Seguridad Ejercicio: " + ruta +
            "\r\n\r\n      Aviso: Usuarios no conectados.\r\n      Antes de continuar Verifique "
            "que no se encuentre ningún usuario conectado al Ejercicio.\r\n"
            "      -----------------------------------------------------------------------\r\n"
            "      Este proceso realizará un Backup y un Restore del ejercicio anterior para "
            "para la creación\r\n      del nuevo ejercicio con estructura de datos correctamente "
            "indexadas.",
        0);
    if (!seguir)
        return false;
    TCopiaDeSeguridad copia(datos, registro, ventana);
    copia.FormCreate();
    // A restore after a failed backup would bring back an older copy.
    if (copia.BotonCrearCopiaClick())
        copia.BotonRestaurarCopiaClick();
    return true;
}

void VerificarEspacios(TDatos& datos) {
    auto& e = datos.tEjercicios;
    if (!e.active() || e.isEmpty())
        return;
    const data::Bookmark actual = e.bookmark();
    e.first();
    const std::string primera = e.fieldByName("RUTA").asString();
    if (primera.find(' ') != std::string::npos) {
        Ubicacion u = DividirUbicacion(primera);
        const fs::path carpeta = fs::path(u.ruta).parent_path();
        // Only the folder of the years is renamed: the folders above it are
        // the installation's and case matters on this system.
        const fs::path nueva =
            carpeta.parent_path() / SinBlancos(Mayusculas(carpeta.filename().string()));
        Ubicacion uc = u;
        uc.ruta = carpeta.string();
        Ubicacion un = u;
        un.ruta = nueva.string();
        const std::string equipo = NombreEquipo();
        auto local = [&](const Ubicacion& x) {
            return RutaRed(UnirUbicacion(x), equipo, datos.Montajes()).value_or(x.ruta);
        };
        std::error_code ec;
        fs::rename(local(uc), local(un), ec);
        for (e.first(); !e.eof(); e.next()) {
            Ubicacion ue = DividirUbicacion(e.fieldByName("RUTA").asString());
            const std::string fichero = fs::path(ue.ruta).filename().string();
            const std::string nuevoFichero = SinBlancos(Mayusculas(fichero));
            Ubicacion antes = un;
            antes.ruta = (nueva / fichero).string();
            Ubicacion despues = un;
            despues.ruta = (nueva / nuevoFichero).string();
            if (fichero != nuevoFichero)
                fs::rename(local(antes), local(despues), ec);
            e.edit();
            e.fieldByName("RUTA") = UnirUbicacion(despues);
            e.post();
        }
    }
    if (e.bookmarkValid(actual))
        e.gotoBookmark(actual);
}

}  // namespace ledra
