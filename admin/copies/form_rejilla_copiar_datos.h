#pragma once

#include <QDialog>
#include <string>

#include "admin/copies/datos_copiar.h"

class QTableWidget;

namespace ledra {

// "Seleccionar Datos a Copiar": the source records of one kind, each with
// its check box (one click toggles it). "Iniciar" and "Saltar Tabla" close
// with OK, "Cancelar Todo" with Cancel; Eleccion() tells which. The ticks
// are written back to RxDatosCopiar when the window closes.
class TFormRejillaCopiarDatos : public QDialog {
    Q_OBJECT

  public:
    TFormRejillaCopiarDatos(TDatosCopiar& datos, const std::string& Titulo,
                            QWidget* parent = nullptr);
    TDatosCopiar::Rejilla Eleccion() const { return eleccion_; }
    QTableWidget* Rejilla() const { return rejilla_; }
    void MarcarTodas(bool marcar);

    // Shows the grid of the kind loaded in datos, modally.
    static TDatosCopiar::Rejilla Mostrar(TDatosCopiar& datos, QWidget* parent);

  private:
    void terminar(TDatosCopiar::Rejilla eleccion);

    TDatosCopiar& datos_;
    QTableWidget* rejilla_ = nullptr;
    TDatosCopiar::Rejilla eleccion_ = TDatosCopiar::Rejilla::CancelarTodo;
};

}  // namespace ledra
