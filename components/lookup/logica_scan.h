#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "components/controls/columna_rejilla.h"
#include "components/kv_ib_query.h"
#include "components/lookup/formato_campos.h"
#include "components/lookup/propiedades_lookup.h"

namespace ledra {

class Interaccion;

// What the search window does, without its widgets: it builds the window's
// query from the lookup edit's query for the kind of search and the text,
// opens it, counts its rows, positions it on the text as the user types,
// sorts it and runs the other searches. TkvScan shows it.
class LogicaScan {
  public:
    static constexpr const char* kComodin =
        "El carácter comodín es % (similar a *)\r\nEjemplo: %Castellana%10%ofic";

    LogicaScan(db::Database& db, db::Transaction& tr);

    void setInteraccion(Interaccion* i);

    // Takes the edit's settings, query and parameters, the kind and the
    // text typed in the edit. Needs at least two FormatoCampos lines.
    bool Inicializar(const PropiedadesLookup& p, const std::vector<std::string>& sql,
                     const ParametrosConsulta& parametros, TipoBusqueda tipo,
                     const std::string& texto);

    // What the window shows.
    const std::vector<ColumnaRejilla>& Columnas() const { return columnas_; }
    const std::vector<std::string>& OtrasBusquedas() const { return otras_; }
    int AnchoVentana() const { return ancho_; }
    const std::string& Caption() const { return caption_; }
    std::string EtiquetaF2() const;
    std::string EtiquetaF4() const;
    // The search box's text (behind the wildcards of the ignored
    // characters) and where the part to select starts.
    const std::string& TextoInicial() const { return textoInicial_; }
    int InicioSeleccion() const { return inicioSeleccion_; }
    bool VentanaGrande() const { return props_.Ventana_Scan_Grande; }
    bool FocoEnRejilla() const { return props_.Control_En_Rejilla; }
    bool VerDescatalogadosVisible() const;
    bool TarifaVisible() const;
    // The F6 button's caption; empty when it is hidden.
    std::string TextoBotonF6() const;
    const TDatosAuxiliares& DatosAuxiliares() const { return props_.Datos_Auxiliares; }
    TipoBusqueda Tipo() const { return peticion_.tipo; }
    const std::string& SentenciaActual() const { return sentencia_; }
    // "Nº Reg: " and the rows of the query, or "¿?" when not counting.
    const std::string& Contador() const { return contador_; }

    TkvIBQuery& Query() { return query_; }

    // First opening: filtered by the text (large window, or
    // Funcionamiento_Grande), else the whole list positioned on it.
    bool Abrir();
    // F2, F4, F5: the kind changes and the query is rebuilt for texto.
    bool CambiarTipo(TipoBusqueda tipo, const std::string& texto);
    // The search box changed: the list is positioned on the text; with the
    // automatic search on and more than 4 characters it is rebuilt for it.
    void Escribir(const std::string& texto);
    // Backspace in the search box.
    void Retroceso() { AutoBusqueda = false; }
    bool AutoBusqueda = false;

    // Sorts by a field of the list ("FIELD" or "FIELD1,FIELD2"), which
    // must be among the query's own fields.
    bool Ordenar(const std::string& campo, bool ascendente);
    // "Otras Búsquedas por Scan": the entry's search; the text searched,
    // or none when nothing was searched.
    std::optional<std::string> OtraBusqueda(int indice, const std::string& texto);

    void setVerDescatalogados(bool ver);
    // The tariff choice: false the default sales tariff, true the
    // customer's.
    void setTarifaCliente(bool cliente);

    // The first field of the current row; empty when the list is closed.
    std::string CodigoActual() const;
    std::function<void(const std::string& Codigo)> OnBotonF6Click;
    void BotonF6();

  private:
    bool abrirCon(const std::string& texto);
    // A search that can match no row: the list empty, the count 0.
    void sinResultado();
    void posicionar(const std::string& texto);
    void contar();
    void error(const std::string& texto);
    // Closes the search; the text of a failure to close (to add to what is
    // shown), empty when it closed.
    std::string cerrarConsulta();
    std::string tituloTabla() const;

    db::Database& db_;
    db::Transaction& tr_;
    TkvIBQuery query_;
    Interaccion* interaccion_ = nullptr;
    PropiedadesLookup props_;
    SqlLookup sql_;
    ParametrosConsulta parametros_;
    std::vector<FormatoCampo> formatos_;
    std::vector<ColumnaRejilla> columnas_;
    std::vector<std::string> otras_;
    int ancho_ = 600;
    std::string caption_ = "Scan por Nombre";
    std::string textoInicial_;
    int inicioSeleccion_ = 0;
    PeticionScan peticion_;
    std::string sentencia_;
    std::string contador_ = "Nº Reg: ";
    bool tarifaCliente_ = false;
};

}  // namespace ledra
