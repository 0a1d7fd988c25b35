#pragma once

#include <QLineEdit>
#include <QPointer>

#include "components/controls/resaltado_etiquetas.h"
#include "components/lookup/logica_edit_lookup.h"

class QToolButton;

namespace ledra {

class FuenteDatos;

// The lookup edit: an edit box with a small button at its side. The user
// types a code and leaves the field, and the edit looks the code up in its
// query; or presses F2 (by code), F4 (by name), F5 (the text anywhere in
// the name) or the button, and picks the row in the search window
// (TkvScan). The row found is copied into DataSetResultado and
// OnConfirmarCambios is raised.
//
// Enter moves the focus on like Tab; Esc, Up and Down are left to the
// parent. These keys and the search keys work only while the database is
// connected and the query is set. Searches ignore case.
class TkvDBEditLookup : public QLineEdit, public LogicaEditLookup {
    Q_OBJECT

  public:
    enum class Lado { sbLeft, sbRight };

    explicit TkvDBEditLookup(QWidget* parent = nullptr);
    ~TkvDBEditLookup() override;

    // The field the edit shows and writes; none makes it a free text box.
    void setDataSource(FuenteDatos* DataSource, const std::string& DataField);

    // The button.
    void setSide(Lado l);
    Lado Side() const { return lado_; }
    void setWidthButton(int w);
    int WidthButton() const { return anchoBoton_; }
    void setTextButton(const QString& t);
    void setVisibleButton(bool v);
    void setFlatButton(bool f);
    QToolButton* Boton() const { return boton_; }

    ResaltadoEtiquetas& Etiquetas() { return resaltado_; }
    void setEtiqueta(bool e) { resaltado_.Etiqueta = e; }
    void setEtiqueta1(QLabel* l) { resaltado_.setEtiqueta1(l); }
    void setEtiqueta2(QLabel* l) { resaltado_.setEtiqueta2(l); }

    // Shows the search window of that kind; true when a row was accepted.
    bool AbrirScan(TipoBusqueda tipo);
    // The button: focus the edit, search by code, then OnButtonClick.
    void PulsarBoton();

    std::string Texto() const override;
    void MostrarTexto(const std::string& t) override;

  protected:
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

  private:
    void colocarBoton();
    void mostrarCampo();

    QToolButton* boton_ = nullptr;
    Lado lado_ = Lado::sbRight;
    int anchoBoton_ = 16;
    QPointer<FuenteDatos> fuente_;
    ResaltadoEtiquetas resaltado_;
    int tecleados_ = 0;       // characters typed, for the completion
    bool mostrando_ = false;  // the edit changes the linked dataset itself
};

}  // namespace ledra
