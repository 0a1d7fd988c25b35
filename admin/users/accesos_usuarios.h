#pragma once

#include <memory>
#include <string>
#include <vector>

#include "admin/users/conceder_acceso.h"
#include "admin/users/menus_completos.h"

namespace ledra {

class TDatos;
class TDatosUsuarios;

// The access of users to companies and years: the access rows
// (USUARIOSACCESO), the full set of menu rows of each user, company and year
// (ACCESOMENUS) and the user's row in the year's accounting database.
//
// The current company and year are the current rows of tEmpresas and
// tEjercicios of the data module. The work itself is done by the operation
// classes (ConcederAcceso, RetirarAcceso, AccesoTotalMenus,
// GenerarMenusCompletos), which take ids and connections; these members
// find them from the current rows and call them.
class TAccesosUsuarios {
  public:
    explicit TAccesosUsuarios(TDatosUsuarios& usuarios);
    ~TAccesosUsuarios();
    TDatosUsuarios& Usuarios() { return usuarios_; }

    // Replaces every menu row of the user, company and year by the full set
    // of the menu tree, with access and full control; committed.
    void GenerarAccesoMenus(int UsuarioActivo, int Empresa, int Ejercicio);

    // Gives every user without an access row for the current company and
    // year that row, the full set of menu rows and a row in the year's
    // accounting database; users who have it are left as they are. With
    // InsertarEmpresa the accounting database's company record is written
    // again for this company and year. Work done before a failure stays
    // committed; a user interrupted by one gets everything on the next run.
    void GenerarAccesoAUsuarios(bool InsertarEmpresa);

    // The year the access windows work on: TDatos.IdEjercicioActivo when
    // set, else the current year.
    int EjercicioAccesos();
    int EmpresaActual();
    // Reopens qAccesoUsuarios for the current company and EjercicioAccesos.
    void ReabrirAccesoUsuarios();
    // "Accesos de Usuarios": the years of the current company, its year's
    // accounting database open, the list of users with access reopened.
    void PrepararAccesos();
    // "Eliminar" of the list: asks, then takes the user of the list's
    // current row out of the year (access row and accounting row; his menu
    // rows stay). True when removed.
    bool EliminarAcceso();
    // Users of the users table who cannot enter the year yet.
    std::vector<CandidatoAcceso> Candidatos();
    // "&Aceptar" of the selection: grants each one the year.
    void OtorgarAcceso(const std::vector<CandidatoAcceso>& seleccionados);
    // "Usuario de Acceso Total al Menú": after confirmation, full menu
    // access for the user in every year he can enter. False when not
    // confirmed.
    bool AccesoTotal(int IdUsuario, const std::string& Usuario);

    TDatos& Datos() { return datos_; }

  private:
    TDatosUsuarios& usuarios_;
    TDatos& datos_;
};

}  // namespace ledra
