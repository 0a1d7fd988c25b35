#include "admin/users/logica_usuarios.h"

#include "admin/data/datos.h"
#include "admin/users/aborto.h"
#include "admin/users/accesos_usuarios.h"
#include "admin/users/datos_usuarios.h"
#include "components/interaccion.h"

namespace ledra {

TLogicaUsuarios::TLogicaUsuarios(TDatosUsuarios& usuarios, TAccesosUsuarios& accesos)
    : usuarios_(usuarios), accesos_(accesos), datos_(usuarios.Datos()) {}

bool TLogicaUsuarios::wwNavButtonInsertarClick() {
    auto& t = datos_.tusuarios;
    if (t.editing())
        return false;
    if (!t.active())
        t.open();
    t.append();
    Usuario_Anterior.clear();
    return true;
}

bool TLogicaUsuarios::wwNavButtonModificarClick() {
    auto& t = datos_.tusuarios;
    if (t.editing() || !t.active() || t.isEmpty())
        return false;
    t.edit();
    return true;
}

bool TLogicaUsuarios::revisarN7() {
    auto& t = datos_.tusuarios;
    usuarios_.Revisar_SN = true;
    std::optional<std::string> r;
    try {
        r = usuarios_.ActualizarAdministradorN7(
            data::upperText(t.fieldByName("USUARIO_USU").asString()),
            t.fieldByName("CLAVE_USU").asString(), true, false);
    } catch (...) {
        usuarios_.Revisar_SN = false;
        throw;
    }
    usuarios_.Revisar_SN = false;
    if (!r)
        return false;
    if (*r != t.fieldByName("CLAVE_USU").asString())
        t.fieldByName("CLAVE_USU") = *r;
    return true;
}

bool TLogicaUsuarios::wwNavButtonConfirmarClick() {
    auto& t = datos_.tusuarios;
    if (!t.editing())
        return false;
    if (!datos_.interaccion().ConfirmarProceso("Aviso de Confirmación",
                                               "\t\n¿Desea Confirmar los Cambios?", 0))
        return false;
    try {
        if (t.state() == data::DataSetState::Edit && !revisarN7())
            return false;
        t.post();
        return true;
    } catch (const AbortoSilencioso&) {
        return false;
    } catch (const db::Error& e) {
        // The row stays being edited, so the user can correct it.
        datos_.MostrarError(e);
        return false;
    }
}

bool TLogicaUsuarios::wwNavButtonCancelarClick() {
    auto& t = datos_.tusuarios;
    if (!t.editing())
        return false;
    if (!datos_.interaccion().ConfirmarProceso("Aviso de Cancelación",
                                               "\t\n¿Desea Cancelar los Cambios?", 0))
        return false;
    t.cancel();
    return true;
}

bool TLogicaUsuarios::wwNavButtonEliminarClick() {
    auto& t = datos_.tusuarios;
    if (!t.active() || (t.isEmpty() && !t.editing()))
        return false;
    if (!datos_.interaccion().ConfirmarProceso("Aviso de Eliminación",
                                               "\t\n¿Desea Eliminar el Usuario Seleccionado?", 0))
        return false;
    if (t.editing()) {
        t.cancel();
        return true;
    }
    try {
        t.remove();
        return true;
    } catch (const AbortoSilencioso&) {
        return false;
    } catch (const db::Error& e) {
        datos_.MostrarError(e);
        return false;
    }
}

void TLogicaUsuarios::kvDBEditUsuarioEnter() {
    auto& t = datos_.tusuarios;
    Usuario_Anterior = t.active() ? t.fieldByName("USUARIO_USU").asString() : std::string();
}

bool TLogicaUsuarios::kvDBEditUsuarioExit() {
    auto& t = datos_.tusuarios;
    if (t.state() != data::DataSetState::Insert)
        return true;
    std::string nombre = t.fieldByName("USUARIO_USU").asString();
    if (nombre.empty() || nombre == Usuario_Anterior)
        return true;
    Usuario_Anterior = nombre;
    return revisarN7();
}

void TLogicaUsuarios::ActualizarUsuariosFB() {
    if (!usuarios_.GestionaLoginsServidor()) {
        datos_.interaccion().Aviso(kSinLoginsServidor, "");
        return;
    }
    auto& t = datos_.tusuarios;
    if (!t.active())
        t.open();
    auto id = t.isEmpty() ? db::Value() : t.fieldByName("IDUSUARIOS_USU").value();
    std::string fallos;
    for (t.first(); !t.eof(); t.next()) {
        std::string nombre = t.fieldByName("USUARIO_USU").asString();
        // A server administrator without a stored password keeps his own.
        if (nombre == "SYSDBA" && t.fieldByName("CLAVE_USU").asString().empty())
            continue;
        try {
            usuarios_.Modificar_Usuario(nombre, t.fieldByName("CLAVE_USU").asString());
        } catch (const std::exception& e) {
            fallos += "\n" + nombre + ": " + e.what();
        }
    }
    if (!id.isNull())
        t.locate("IDUSUARIOS_USU", {id});
    if (fallos.empty())
        datos_.interaccion().Aviso(
            "Se ha completado la actualización de los usuarios y claves en el sistema.", "");
    else
        datos_.interaccion().AvisoError("No se pudieron actualizar todos los usuarios",
                                        fallos.substr(1));
}

bool TLogicaUsuarios::PuedeAbrirAccesosMenu() {
    if (!datos_.tusuarios.editing())
        return true;
    datos_.interaccion().Aviso("Aviso",
                               "\t\nDebe de Confirmar el Alta o Modificación en el Usuario.");
    return false;
}

void TLogicaUsuarios::LabelAccesoTotalClick() {
    auto& t = datos_.tusuarios;
    if (!t.active() || t.isEmpty() || t.editing())
        return;
    accesos_.AccesoTotal(static_cast<int>(t.fieldByName("IDUSUARIOS_USU").asInteger()),
                         t.fieldByName("USUARIO_USU").asString());
}

}  // namespace ledra
