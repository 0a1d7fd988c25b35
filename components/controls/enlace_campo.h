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
// what the user types or picks is written into the field (the dataset is
// put into edit mode first). Works with line edits (TkvDBEdit), combo boxes
// (the text), date edits and check boxes (1/0). A value that cannot be
// written (a text that is not a number) is reported through the
// interaction, when there is one, and the control shows the field again.
class EnlaceCampo : public QObject {
    Q_OBJECT

  public:
    EnlaceCampo(FuenteDatos& fuente, std::string campo, QWidget* control,
                Interaccion* interaccion = nullptr);

    const std::string& campo() const { return campo_; }
    // Shows the field's value in the control.
    void mostrar();
    // Writes the control's value into the field; false when it could not.
    bool escribir();

  private:
    data::Field* buscarCampo() const;

    FuenteDatos& fuente_;
    std::string campo_;
    QPointer<QWidget> control_;
    Interaccion* interaccion_;
    bool mostrando_ = false;
};

}  // namespace ledra
