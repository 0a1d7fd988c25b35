#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "admin/data/credenciales.h"
#include "admin/updates/actualizacion_bd.h"

namespace ledra {

class AvanceProceso;
class Interaccion;

// One fiscal year of the installation, as the administrator database lists it.
struct EjercicioInstalacion {
    std::string codigoEmpresa;
    std::string nombreEmpresa;
    std::string ejercicio;
    std::string ruta;  // RUTA: where its accounting database is opened
};

// Every fiscal year of every company, ordered by company code and year,
// read from the administrator database at ubicacionAdministrador. Throws
// db::Error.
std::vector<EjercicioInstalacion> EjerciciosInstalacion(const std::string& ubicacionAdministrador,
                                                        const Credenciales& credenciales);

// What the run did on one database.
struct ResultadoBaseInstalacion {
    EjercicioInstalacion ejercicio;
    ResultadoActualizacion resultado;
};

struct ResultadoInstalacion {
    std::vector<ResultadoBaseInstalacion> bases;
    // Stopped by the user before the last database.
    bool detenida = false;
    // Every database updated without a failure and recorded.
    bool Correcta() const;
};

// Runs the script on each database of ejercicios, one after another (a
// database listed by two years runs once). For each one, a line goes to
// informe saying what it did: the failed statements, the incident file,
// why it stopped. The script is read once first: an unusable one throws
// ErrorGuion before any database is touched. avance counts databases;
// cancelling it stops before the next one.
ResultadoInstalacion ActualizarInstalacion(const std::vector<EjercicioInstalacion>& ejercicios,
                                           const Credenciales& credenciales,
                                           const std::filesystem::path& Script,
                                           const OpcionesActualizacion& opciones,
                                           AvanceProceso& avance, Interaccion& ui,
                                           std::ostream& informe);

// The line of the report for one database.
std::string LineaInforme(const ResultadoBaseInstalacion& r);

}  // namespace ledra
