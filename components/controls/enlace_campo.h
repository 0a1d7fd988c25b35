#pragma once

#include <QObject>
#include <QPointer>
#include <string>

#include "components/controls/fuente_datos.h"

class QWidget;

namespace ledra {

class Interaccion;

// Binds a control to a field of the current record: the control shows the
// field's value whenever the record, the data or the state change, and
// what the user types or picks is written into the field while the dataset
// is being edited or inserted. Editing never starts from a control: outside
// those states line and date edits are read-only, and a pick in a combo box
// or a check box is undone. Works with line edits (TkvDBEdit), combo boxes
// (the text), date edits (a NULL date shows empty) and check boxes (1/0). A
// value that cannot be written (a text that is not a number) is reported
// through the interaction, when there is one, and the control shows the
// field again.
class EnlaceCampo : public QObject {
    Q_OBJECT

  public:
    EnlaceCampo(FuenteDatos& fuente, std::string campo, QWidget* control,
                Interaccion* interaccion = nullptr);

    const std::string& campo() const { return campo_; }
    // Shows the field's value in the control.
    void mostrar();
    // Writes the control's value into the field; false when it could not
    // (also when the dataset is not being edited or inserted).
    bool escribir();
    // The field can be typed in only while a record is inserted (a key that
    // an existing record keeps).
    void setSoloAlInsertar(bool v) {
        soloAlInsertar_ = v;
        mostrar();
    }

  private:
    data::Field* buscarCampo() const;
    bool editable() const;

    FuenteDatos& fuente_;
    std::string campo_;
    QPointer<QWidget> control_;
    Interaccion* interaccion_;
    bool mostrando_ = false;
    bool soloAlInsertar_ = false;
};

}  // namespace ledra
