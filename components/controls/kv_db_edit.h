#pragma once

#include <QLineEdit>

#include "components/controls/resaltado_etiquetas.h"

namespace ledra {

// The own edit. With EnterToTab, Enter and Down move the focus forward and
// Up back, as Tab and Shift+Tab do. While focused it shows the focus look
// (pale yellow, bold; its linked labels red and bold), unless Tag is 9999,
// which keeps its colour. In a floating-point field a typed "." or ","
// becomes the locale's decimal separator, and a second separator is
// refused.
class TkvDBEdit : public QLineEdit {
    Q_OBJECT

  public:
    static constexpr int kTagSinColor = 9999;

    explicit TkvDBEdit(QWidget* parent = nullptr);

    bool EnterToTab = true;
    int Tag = 0;

    ResaltadoEtiquetas& Etiquetas() { return resaltado_; }
    void setEtiqueta1(QLabel* l) { resaltado_.setEtiqueta1(l); }
    void setEtiqueta2(QLabel* l) { resaltado_.setEtiqueta2(l); }
    void setEtiqueta(bool e) { resaltado_.Etiqueta = e; }

    // The field under the edit holds floating-point numbers.
    void setCampoDecimal(bool decimal) { decimal_ = decimal; }
    bool campoDecimal() const { return decimal_; }
    // The edit works as a grid's cell editor: all its text is selected on
    // entry.
    void setEnRejilla(bool r) { enRejilla_ = r; }

  protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

  private:
    ResaltadoEtiquetas resaltado_;
    bool decimal_ = false;
    bool enRejilla_ = false;
};

// Moves the focus from w to the next (or previous) control in tab order.
void moverFoco(QWidget* w, bool adelante);

}  // namespace ledra
