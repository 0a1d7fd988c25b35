#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "components/lookup/sql_lookup.h"

namespace ledra {

// The search options of a lookup edit, in their order.
enum class TOpciones {
    Filtrar_por_Grupo_de_Empresas,
    Filtrar_por_Empresa,
    Incluir_Valores_Repetidos,
    Es_Compras,
    Es_Tabla_Articulos,
    Es_Tabla_Clientes,
    Usar_Datos_Auxiliares
};

// A set of TOpciones. Assigning a set keeps the pairs that exclude each
// other apart: with both company filters, or both of articles and
// customers, neither of the pair remains.
class OpcionesBusqueda {
  public:
    OpcionesBusqueda() = default;
    OpcionesBusqueda(std::initializer_list<TOpciones> opciones) { asignar(opciones); }

    void asignar(std::initializer_list<TOpciones> opciones);
    bool tiene(TOpciones o) const { return (bits_ & bit(o)) != 0; }
    bool vacio() const { return bits_ == 0; }
    bool operator==(const OpcionesBusqueda&) const = default;

  private:
    static unsigned bit(TOpciones o) { return 1u << static_cast<unsigned>(o); }
    unsigned bits_ = 0;
};

// Tariff and warehouse data for article searches.
struct TDatosAuxiliares {
    std::string CodigoTarifaVentas, NombreTarifaVentas;
    std::string CodigoTarifaCliente, NombreTarifaCliente;
    std::string CodigoAlmacen, NombreAlmacen;
};

// What a lookup edit tells its search window: the settings that a window
// gives the edit in its definition.
struct PropiedadesLookup {
    // One line per search column: "FIELD@WIDTH@Title".
    std::vector<std::string> FormatoCampos;
    // Optional: per FormatoCampos line, the column searched by "Otras
    // Búsquedas por Scan".
    std::vector<std::string> OrigenFormatoCampos;
    bool AutoScan = false;
    bool Contar_Registros_Seleccion = true;
    OpcionesBusqueda Opciones;
    int ValorGrupoEmpresas = 0;
    int Caracteres_Ignorar_Busqueda_F2 = 0;
    bool Ventana_Scan_Grande = true;
    bool Funcionamiento_Grande = false;
    bool Control_En_Rejilla = false;
    std::string Caption_Ventana;
    TDatosAuxiliares Datos_Auxiliares;
    // Carried without effect here.
    bool SuperBusqueda_Articulos = false;
    bool Es_FichaArticulo = false;

    FiltroEmpresas filtroEmpresas() const;
};

}  // namespace ledra
