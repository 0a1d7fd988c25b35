#pragma once

#include <chrono>
#include <string>

namespace ledra {

// Values a new EMPRESAS row starts with.
struct NuevaEmpresa {
    std::chrono::local_seconds fechaAlta;  // FECHAALTA
    int consolidadaSN = 0;                 // CONSOLIDADA_SN
};

// Values a new EJERCICIOS row starts with: the whole current calendar year.
struct NuevoEjercicio {
    std::chrono::local_seconds fechaAlta;    // FECHAALTA
    std::string ejercicio;                   // EJERCICIO, the year as text
    std::chrono::local_seconds fechaInicio;  // FECHAINICIO, 01/01 00:00:00
    std::chrono::local_seconds fechaFinal;   // FECHAFINAL, 31/12 23:59:59
    int mesApertura = 1;                     // MESAPERTURA, the current month
};

// Values a new RUTAACTUALIZACION row starts with.
struct NuevaRutaActualizacion {
    int gestionarNifComunesSN = 0;  // GESTIONARNIFCOMUNESSN
};

// All of them from the local date and time ahora.
NuevaEmpresa ValoresNuevaEmpresa(std::chrono::local_seconds ahora);
NuevoEjercicio ValoresNuevoEjercicio(std::chrono::local_seconds ahora);

}  // namespace ledra
