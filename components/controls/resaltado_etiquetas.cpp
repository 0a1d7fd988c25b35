/*
 * Highlights a control and its labels while the control has focus and undoes it afterwards. entrar
 * saves each label's palette and font before turning it red and bold, and saves the control's
 * before giving it a kColorFoco background and bold font; salir puts the saved values back.
 * dentro_ makes salir act once per entrar, and each entrar overwrites the saved values, so the
 * calls must alternate.
 */
#include "components/controls/resaltado_etiquetas.h"

#include <QLabel>

namespace ledra {

void ResaltadoEtiquetas::comprobarEtiquetas() {
    // With neither label set, Etiqueta is turned off and label highlighting is skipped.
    if (!etiqueta1_ && !etiqueta2_)
        Etiqueta = false;
}

void ResaltadoEtiquetas::entrar(QWidget* control, bool soloNegritaAlSalir) {
    comprobarEtiquetas();
    soloNegrita_ = soloNegritaAlSalir;
    if (Etiqueta) {
        auto resaltar = [](QLabel* l, Guardado& g) {
            if (!l)
                return;
            g = {l->palette(), l->font()};
            QPalette p = l->palette();
            p.setColor(QPalette::WindowText, Qt::red);
            l->setPalette(p);
            QFont f = l->font();
            f.setBold(true);
            l->setFont(f);
        };
        resaltar(etiqueta1_, e1_);
        resaltar(etiqueta2_, e2_);
    }
    controlCambiado_ = control != nullptr;
    if (control) {
        control_ = {control->palette(), control->font()};
        QPalette p = control->palette();
        p.setColor(QPalette::Base, kColorFoco);
        control->setPalette(p);
        QFont f = control->font();
        f.setBold(true);
        control->setFont(f);
    }
    dentro_ = true;
}

void ResaltadoEtiquetas::salir(QWidget* control) {
    if (!dentro_)
        return;
    dentro_ = false;
    comprobarEtiquetas();
    if (Etiqueta) {
        auto restaurar = [this](QLabel* l, const Guardado& g) {
            if (!l)
                return;
            l->setPalette(g.paleta);
            // When set, a label gets back its palette and loses only the bold, keeping any other
            // change made to its font meanwhile.
            if (soloNegrita_) {
                QFont f = l->font();
                f.setBold(false);
                l->setFont(f);
            } else {
                l->setFont(g.fuente);
            }
        };
        restaurar(etiqueta1_, e1_);
        restaurar(etiqueta2_, e2_);
    }
    // The control is restored only if one was highlighted on entry, with the values saved then.
    if (control && controlCambiado_) {
        control->setPalette(control_.paleta);
        control->setFont(control_.fuente);
    }
}

}  // namespace ledra
