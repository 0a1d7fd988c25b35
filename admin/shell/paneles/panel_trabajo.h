#pragma once

#include <QWidget>
#include <exception>
#include <utility>
#include <vector>

class QBoxLayout;
class QPushButton;
class QStackedWidget;

namespace ledra {

class EnlaceCampo;
class FuenteDatos;
class TDatos;

// What the work areas of the main window share: their buttons by name, the
// record navigator over one dataset, the switch between the list and the
// record ("Lista"/"Ficha") and the guard around every handler, which shows
// what went wrong instead of letting it out of the event loop.
class PanelTrabajo : public QWidget {
    Q_OBJECT

  public:
    explicit PanelTrabajo(TDatos& datos, QWidget* parent = nullptr);
    ~PanelTrabajo() override;

    // The button of that name; std::logic_error naming it when the panel
    // has none.
    QPushButton& Boton(const char* nombre) const;
    // The button of that name, or none.
    QPushButton* BotonSiExiste(const char* nombre) const;

    // Lista (1) or Ficha (2).
    void MostrarVista(int tag);

  protected:
    // Makes a button of the panel: caption, object name and hint.
    QPushButton* boton(const QString& texto, const char* nombre, const QString& pista = {});
    // The "Lista" and "Ficha" buttons, added to tira, and the pages they
    // switch between (the list first, then the record).
    QStackedWidget* AnadirVistas(QBoxLayout& tira);
    QStackedWidget* Vistas() const { return vistas_; }
    // The record navigator, added to tira: moving and refreshing act on the
    // dataset of fuente, the other buttons call the handlers below; the
    // buttons follow the state of that dataset.
    void AnadirNavegador(QBoxLayout& tira, FuenteDatos& fuente);
    // Binds a control of the record to a field of the dataset of fuente.
    EnlaceCampo& Enlazar(FuenteDatos& fuente, const char* campo, QWidget* control);
    // Writes what the control with the focus holds into its field, as
    // leaving it would: "Confirmar" stores what was typed last.
    void EscribirEnFoco();
    // The link of a bound control; none for a control that is not bound.
    EnlaceCampo* EnlaceDe(const QWidget* control) const;

    virtual void Insertar() {}
    virtual void Modificar() {}
    virtual void Confirmar() {}
    virtual void Cancelar() {}
    virtual void Eliminar() {}
    // Before another view is shown: pending edits are settled here.
    virtual void AlCambiarVista(int tag) { (void)tag; }
    // A record is being edited or inserted.
    virtual bool Editando() const = 0;
    // The navigator's buttons for the state of the data.
    virtual void ActualizarEstado();
    // After each guarded handler.
    virtual void TrasManejador() {}

    // Runs a handler; what it throws is shown to the user.
    template <class F>
    void proteger(F&& f) {
        try {
            f();
        } catch (const std::exception& e) {
            mostrarError(e);
        }
        TrasManejador();
    }

    TDatos& datos_;

  private:
    void mostrarError(const std::exception& e);

    QStackedWidget* vistas_ = nullptr;
    std::vector<std::pair<EnlaceCampo*, QWidget*>> enlaces_;
};

}  // namespace ledra
