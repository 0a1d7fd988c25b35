#pragma once

#include <filesystem>
#include <string>

namespace ledra {

namespace db {
class Database;
class Transaction;
}  // namespace db

// The installation settings kept in the administrator database: the shared
// update folder and the common-NIF switch (ACTUALIZACIONCLIENTES), the file
// of the document-management database (RUTAGESTIONDOCUMENTAL) and each
// company's document folder (EMPRESAS.GDOCUMENTAL_NOMBRECARPETA). The
// one-row tables are read and written at their first row; a table without
// rows gets one. Each write is committed (keeping the transaction) or
// rolled back and thrown.
class ConfiguracionInstalacion {
  public:
    ConfiguracionInstalacion(db::Database& bd, db::Transaction& tr) : bd_(bd), tr_(tr) {}

    std::string RutaActualizacion();
    void GuardarRutaActualizacion(const std::string& ruta);
    bool NifComunesActivo();
    void GuardarNifComunes(bool activo);
    std::string RutaGestionDocumental();
    void GuardarRutaGestionDocumental(const std::string& ruta);
    // The company's folder name under the document-management shared folder.
    void GuardarCarpetaEmpresa(int IdEmpresa, const std::string& carpeta);

  private:
    std::string leer(const std::string& sql);
    // Runs actualizar on the first row, or insertar when there is none.
    void escribirPrimera(const std::string& actualizar, const std::string& insertar,
                         const std::string& parametro, const std::string& valor);

    db::Database& bd_;
    db::Transaction& tr_;
};

// The two folder routines of the program-file publication. CopiarCarpeta
// copies the folder carpetaOrigen with all it holds to carpetaDestion
// (created when missing; files there are replaced); BorrarCarpeta moves the
// folder to the trash. False on failure, with the folders as far as the
// failure left them.
bool CopiarCarpeta(const std::filesystem::path& carpetaOrigen,
                   const std::filesystem::path& carpetaDestion);
bool BorrarCarpeta(const std::filesystem::path& carpetaOrigen);

}  // namespace ledra
