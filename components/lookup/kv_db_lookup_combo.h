#pragma once

#include <QComboBox>
#include <QPointer>
#include <string>

#include "components/controls/resaltado_etiquetas.h"
#include "platform/db/value.h"

namespace ledra {

class FuenteDatos;

// The plain drop-down lookup: lists the records of a dataset (LookupTable)
// by one field and writes the chosen record's key into the linked field,
// putting its dataset into edit mode. Choosing also makes the record the
// list dataset's current one. With EnterToTab, Enter moves the focus on;
// focused, its labels are highlighted.
class TkvDBLookupCombo : public QComboBox {
    Q_OBJECT

  public:
    explicit TkvDBLookupCombo(QWidget* parent = nullptr);

    bool EnterToTab = true;
    ResaltadoEtiquetas& Etiquetas() { return resaltado_; }
    void setEtiqueta(bool e) { resaltado_.Etiqueta = e; }

    // The list: its dataset, the key field and the field shown.
    void setLookupTable(FuenteDatos* LookupTable, std::string LookupField,
                        std::string LookupDisplay);
    // The field written; none leaves the combo unlinked.
    void setDataSource(FuenteDatos* DataSource, std::string DataField);

    // The key of the chosen item (NULL when none).
    db::Value Valor() const;
    // Chooses the item of that key, as the user would.
    bool Elegir(const db::Value& clave);
    // Shows the item of that key (none when no item has it) without
    // choosing it: nothing is written and no record is moved.
    void Mostrar(const db::Value& clave);
    // Reads the list again from its dataset.
    void Recargar() { cargarLista(); }

  signals:
    void Elegido();

  protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

  private:
    void cargarLista();
    void mostrarCampo();
    void escribir(int indice);

    QPointer<FuenteDatos> lista_, fuente_;
    std::string campoClave_, campoMostrar_, campo_;
    std::vector<db::Value> claves_;
    ResaltadoEtiquetas resaltado_;
    bool mostrando_ = false;
};

}  // namespace ledra
