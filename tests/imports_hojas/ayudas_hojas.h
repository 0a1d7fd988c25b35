#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "admin/data/conexion_contabilidad.h"
#include "admin/imports/importador_datos.h"
#include "admin/shell/interaccion/interaccion_guion.h"
#include "ayudas_importacion.h"
#include "components/avance_proceso.h"
#include "libros_prueba.h"

namespace ledra::test {

// Stops the run after a number of rows (the user's "Detener").
class AvanceQueSeDetiene : public AvanceProceso {
  public:
    explicit AvanceQueSeDetiene(int pasos) : quedan_(pasos) {}
    void iniciar(const std::string&, int) override {}
    void paso() override { --quedan_; }
    void texto(const std::string&) override {}
    bool cancelado() const override { return quedan_ <= 0; }

  private:
    int quedan_;
};

// An accounting database of the delivered template, open for an import of
// the spreadsheet family, with the scripted interaction.
class EmpresaHojas {
  public:
    explicit EmpresaHojas(AvanceProceso* avance = nullptr);
    ~EmpresaHojas();

    // The key of the journal type of code codigo in the template.
    int TipoDiario(int tipoDiarioTdia) const;
    std::filesystem::path Ruta(const std::string& nombre) const { return e.dir.path() / nombre; }
    std::string Leer(const std::filesystem::path& f) const;

    EmpresaPrueba e;
    InteraccionGuion ui;
    AvanceNulo nulo;
    std::unique_ptr<ConexionContabilidad> conexion;
    std::unique_ptr<ContextoImportacion> ctx;
};

using Filas = std::vector<std::vector<std::string>>;

}  // namespace ledra::test
