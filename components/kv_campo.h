#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/dataset/field.h"

namespace ledra {

class Interaccion;

// Display attributes and access level of one field of a dataset.
struct TkvCampo {
    std::string Campo;  // name of the field it describes
    unsigned Indice = 0;
    int Tipo = 0;  // 1 to 3 numeric kinds with a mask; 6 a date kind
    int AccesoVisualizacion = 4;
    std::string TextoNoAccesoVisualizacion = "*";
    double CambioMoneda = 0;
    int Decimales = 2;
    bool SeparadorMiles = true;
    std::string TextoFijoAnterior;
    std::string TextoFijoPosterior;
    std::string MascaraVisualizacion;
    bool GetText = false;
};

// The descriptors of a dataset's fields, one per field, owned by the list.
using TkvListaCampos = std::vector<std::unique_ptr<TkvCampo>>;

struct TNivelAccesoCampo {
    std::string Campo;  // dataset name followed by field name
    int NivelAcceso = 4;
};

// Access levels by field. One list can be installed for the whole process;
// every dataset wrapper takes it on its first open.
class TListaAccesoCampos {
  public:
    void Anadir(std::string campo, int nivel) { items_.push_back({std::move(campo), nivel}); }
    // Level of "DATASETFIELD" (compared in upper case); 4 when not listed.
    int NivelAcceso(const std::string& campo) const;
    const std::vector<TNivelAccesoCampo>& Items() const { return items_; }

    static void Instalar(std::shared_ptr<const TListaAccesoCampos> lista);
    static std::shared_ptr<const TListaAccesoCampos> Instalada();

  private:
    std::vector<TNivelAccesoCampo> items_;
};

// The mask SetkvCampo builds for a numeric kind: "#,##0.00" and the like.
std::string MascaraNumerica(bool separadorMiles, int decimales);

// What the four wrappers share: the field list built on the first open, the
// access list taken then, and the descriptor calls.
class TkvDescriptores {
  public:
    const TkvListaCampos& ListaCampos() const { return lista_; }
    const std::shared_ptr<const TListaAccesoCampos>& ListaAccesos() const { return accesos_; }
    bool PrimeraApertura() const { return primeraApertura_; }
    // True when the dataset has a field of that name, in any case.
    bool EsCampoValido(const std::string& NombreCampo) const;

    // The descriptor of a field of this dataset, or null before the first
    // open or for a field of another dataset.
    TkvCampo* GetkvCampo(const data::Field& campo) const;
    void SetkvCampo(const data::Field& campo, int Tipo, int AccesoVisualizacion,
                    const std::string& TextoNoAccesoVisualizacion, double CambioMoneda,
                    int Decimales, bool SeparadorMiles, const std::string& TextoFijoAnterior,
                    const std::string& TextoFijoPosterior, bool GetText);

  protected:
    explicit TkvDescriptores(const data::DataSet& ds) : ds_(ds) {}
    // The steps of the first open: take the access list, build the field list.
    void ConstruirLista(const std::vector<data::FieldDef>& campos);
    bool memoria_ = false;  // in-memory datasets also know the date kind

  private:
    const data::DataSet& ds_;
    TkvListaCampos lista_;
    std::shared_ptr<const TListaAccesoCampos> accesos_;
    bool primeraApertura_ = true;
};

}  // namespace ledra
