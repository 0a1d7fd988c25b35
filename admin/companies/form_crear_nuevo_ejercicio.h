#pragma once

#include <QDialog>
#include <optional>
#include <string>

#include "admin/companies/crear_ejercicio.h"
#include "admin/companies/propuesta_ejercicio.h"

class QLabel;
class QLineEdit;

namespace ledra {

class Interaccion;

// "  Crear Nuevo Ejercicio": the new year of the company, the folder of its
// database (with the folder chooser) and its file name, proposed from the
// active year; editing the year renames the file. Its result is the request
// for CrearEjercicio (Peticion), read after "&Aceptar".
//
// With enlazar (the link dialog, "  Enlazar Ejercicio Existente") the file
// name is editable and the year does not rename it.
class TFormCrearNuevoEjercicio : public QDialog {
    Q_OBJECT

  public:
    TFormCrearNuevoEjercicio(Interaccion& ui, const std::string& empresa,
                             const PropuestaEjercicio& propuesta, bool enlazar = false,
                             QWidget* parent = nullptr);

    // What "&Aceptar" accepted; nothing after "&Cancelar".
    const std::optional<PeticionEjercicio>& Peticion() const { return peticion_; }

    QLabel* LabelTitulo() const { return titulo_; }
    QLineEdit* EditEjercicio() const { return ejercicio_; }
    QLineEdit* EditCarpeta() const { return carpeta_; }
    QLineEdit* EditNombre() const { return nombre_; }
    QLabel* LabelFichero() const { return fichero_; }

    // Leaving "Nuevo Ejercicio": the file takes the year (not when linking).
    void EjercicioCambiado();
    // The folder button: the folder chooser's choice, or an empty folder.
    void ElegirCarpeta();
    void Aceptar();

  private:
    void mostrarFichero();

    Interaccion& ui_;
    bool enlazar_;
    std::string anyo_;  // the year the file name carries
    std::optional<PeticionEjercicio> peticion_;
    QLabel* titulo_ = nullptr;
    QLineEdit* ejercicio_ = nullptr;
    QLineEdit* carpeta_ = nullptr;
    QLineEdit* nombre_ = nullptr;
    QLabel* fichero_ = nullptr;
};

}  // namespace ledra
