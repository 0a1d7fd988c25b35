#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/db/database.h"

namespace ledra::service {

inline constexpr const char* kBaseDatosAdministrador = "ADMINISTRADORLEDRA7SQL.GDB";

// The administrator database's location for a service installed in carpeta:
// the file in that folder, with every "Nexa7SQL" of the path replaced by
// "Ledra7SQL" (a service installed beside the sibling product finds the
// accounting product's folder). File names on this system tell case apart:
// when the folder holds the file under another case, that name is used.
std::filesystem::path rutaAdministrador(const std::filesystem::path& carpeta);

// The service's own connection to the administrator database.
class TDatosSesion {
  public:
    explicit TDatosSesion(std::filesystem::path carpeta, std::string servidor = {})
        : carpeta_(std::move(carpeta)), servidor_(std::move(servidor)) {}

    // Opens (again) the administrator database with this login. Throws db::Error.
    void AbrirBaseDatosAdministrador(const std::string& Usuario, const std::string& Password);
    const db::Database* AdministradorConnection() const { return AdministradorConnection_.get(); }

  private:
    std::filesystem::path carpeta_;
    std::string servidor_;
    std::unique_ptr<db::Database> AdministradorConnection_;
};

}  // namespace ledra::service
