#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QPointer>

#include <QLabel>
class QWidget;

namespace ledra {

// The focus look of the own edit controls. On entry, with Etiqueta set,
// the linked labels turn red and bold; the control itself (when it takes
// part) turns pale yellow and bold. On exit everything gets back what it
// had. A label destroyed while linked is forgotten; when neither remains,
// Etiqueta becomes false.
class ResaltadoEtiquetas {
  public:
    static inline const QColor kColorFoco{255, 251, 210};

    bool Etiqueta = false;

    void setEtiqueta1(QLabel* l) { etiqueta1_ = l; }
    void setEtiqueta2(QLabel* l) { etiqueta2_ = l; }
    QLabel* Etiqueta1() const { return etiqueta1_; }
    QLabel* Etiqueta2() const { return etiqueta2_; }

    // control may be null (labels only). soloNegritaAlSalir: on exit the
    // labels lose the bold instead of getting their old font back (the
    // date picker's way).
    void entrar(QWidget* control, bool soloNegritaAlSalir = false);
    void salir(QWidget* control);

  private:
    struct Guardado {
        QPalette paleta;
        QFont fuente;
    };
    void comprobarEtiquetas();

    QPointer<QLabel> etiqueta1_, etiqueta2_;
    Guardado e1_, e2_, control_;
    bool dentro_ = false;
    bool controlCambiado_ = false;
    bool soloNegrita_ = false;
};

}  // namespace ledra
