#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "components/kv_ib_query.h"
#include "components/kv_rx_memory_data.h"
#include "components/lookup/propiedades_lookup.h"

namespace ledra {

class Interaccion;

// What the lookup edit does, without its window: the lookup query and its
// parameters, the lookup by code, the result dataset with the row found
// last, the confirm step and the events. TkvDBEditLookup puts a line edit
// and a button over it; tests drive it alone.
//
// The text is the edit's: Texto() reads it and MostrarTexto() shows a new
// one; on its own the object keeps it in a member.
class LogicaEditLookup : public PropiedadesLookup {
  public:
    explicit LogicaEditLookup(std::string nombre = "kvDBEditLookup");
    virtual ~LogicaEditLookup();
    LogicaEditLookup(const LogicaEditLookup&) = delete;
    LogicaEditLookup& operator=(const LogicaEditLookup&) = delete;

    const std::string& Nombre() const { return nombre_; }
    void setNombre(std::string nombre);

    // The connection and its default transaction, on which the lookup query
    // runs; none detaches the edit.
    void setDataBase(db::Database* DataBase, db::Transaction* Transaccion);
    db::Database* DataBase() const { return db_; }
    db::Transaction* Transaccion() const { return tr_; }
    bool Conectado() const;
    // The search keys and the lookup work only with a connected database
    // and a query.
    bool BusquedaPosible() const { return Conectado() && !sql_.empty(); }

    // The lookup query, one line per entry; its :NAME parameters become
    // ParametrosSQL (values of names kept are kept).
    void setSQL(std::vector<std::string> lineas);
    const std::vector<std::string>& SQL() const { return sql_; }
    const ParametrosConsulta& ParametrosSQL() const { return parametros_; }
    // The parameter of that name (any case); none, with a message, when the
    // query has no such parameter.
    db::Value* ParamByName(const std::string& Valor);

    // The field the edit shows and writes (DataSource, DataField); none
    // makes the edit a free text box.
    void setEnlace(data::DataSet* DataSource, std::string DataField);
    data::DataSet* DataSource() const { return enlace_; }
    const std::string& DataField() const { return campo_; }

    void setInteraccion(Interaccion* i);
    Interaccion* interaccion() const { return interaccion_; }

    // The row found last: one record, the query's fields.
    TkvRxMemoryData& DataSetResultado() { return resultado_; }
    TkvIBQuery* Query() { return query_.get(); }
    bool FilaEncontrada() const { return encontrada_; }

    std::function<void()> OnConfirmarCambios;
    std::function<void()> OnButtonClick;
    std::function<void(const std::string& Codigo)> OnBotonF6Click;

    // Finds TextoBusqueda (any case) in the code column without the search
    // window, or the first or last row of the query; loads it as the result
    // and, with Ejecutar_ConfirmarCambios, raises OnConfirmarCambios. True
    // when a row was found.
    bool CargarDataSetResultadoSinVentana(const std::string& TextoBusqueda,
                                          bool Ejecutar_ConfirmarCambios, bool Primero = false,
                                          bool Ultimo = false);

    // The edit takes the focus: nothing found yet.
    void Entrar();
    // The edit loses the focus: unless a row was found, a text is confirmed.
    void Salir();
    // Looks the text up (unless found), writes it into the linked field and
    // raises OnConfirmarCambios when a row was found.
    void ConfirmarCambios();
    // Makes the current row of origen the result; from the search window
    // the text is confirmed at once.
    void CargarResultado(data::DataSet& origen, bool desdeScan);
    // The user changed the text: the linked dataset goes into edit mode and
    // what was found no longer stands for the text.
    void TextoEditado();
    // Completion while typing: the first code that starts with prefijo, or
    // none.
    std::optional<std::string> Autocompletar(const std::string& prefijo);

    virtual std::string Texto() const { return texto_; }
    virtual void MostrarTexto(const std::string& t) { texto_ = t; }

  protected:
    // A message for the user (standard error without an interaction).
    void avisar(const std::string& texto) const;

  private:
    bool buscar(const std::string& texto, bool parcial, bool primero, bool ultimo);
    data::Field* campoEnlazado() const;

    std::string nombre_;
    db::Database* db_ = nullptr;
    db::Transaction* tr_ = nullptr;
    std::unique_ptr<TkvIBQuery> query_;
    std::vector<std::string> sql_;
    ParametrosConsulta parametros_;
    data::DataSet* enlace_ = nullptr;
    std::string campo_;
    Interaccion* interaccion_ = nullptr;
    TkvRxMemoryData resultado_;
    bool encontrada_ = false;
    std::string texto_;
};

// Longest text a result field keeps.
inline constexpr unsigned kLargoMaximoResultado = 8190;

}  // namespace ledra
