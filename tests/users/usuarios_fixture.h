#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "admin/data/datos.h"
#include "admin/shell/interaccion/interaccion_guion.h"
#include "admin/users/accesos_usuarios.h"
#include "admin/users/datos_usuarios.h"
#include "admin/users/logica_usuarios.h"
#include "test_env.h"

namespace ledra::test {

// The delivered databases built once per process, in one folder for the
// embedded engine and one the server can reach.
const std::filesystem::path& EntregadasEmbebidas();

// A sibling product's administrator database with its users table.
void CrearAdministradorN7(const std::string& ruta);
void AnadirUsuarioN7(const std::string& ruta, const std::string& nombre, const std::string& clave);
// The sibling's password of a user; empty text when it has no such user.
std::string ClaveN7(const std::string& ruta, const std::string& nombre);

// Number of rows a query with no parameters counts.
long long Contar(db::Database& bd, db::Transaction& tr, const std::string& sql);

// A data module with the users' operations on a copy of the delivered
// databases (embedded), the administrator database open.
class DatosUsuariosEmbebidos : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // A year's accounting database, copied from the template.
    std::string NuevaContabilidad(const std::string& nombre);
    // Adds a company with one year on the database given; returns the ids.
    std::pair<int, int> NuevaEmpresa(const std::string& codigo, const std::string& ruta,
                                     const std::string& ejercicio = "2024");
    // Adds users straight into the table.
    void NuevosUsuarios(int cuantos, const std::string& prefijo = "USU");
    // Makes the company and year current in tEmpresas and tEjercicios.
    void Actual(int empresa, int ejercicio);

    TempDir dir;
    Registro registro{dir.path() / "registro.ini"};
    InteraccionGuion ui;
    std::unique_ptr<TDatos> datos;
    std::unique_ptr<TDatosUsuarios> usuarios;
    std::unique_ptr<TAccesosUsuarios> accesos;
    std::unique_ptr<TLogicaUsuarios> logica;
    int terminaciones = 0;
};

}  // namespace ledra::test
