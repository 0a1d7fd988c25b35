/*
 * Builds and enables the ten buttons of a record navigator, tied together only by their object
 * names. AnadirNavegadorRegistros creates them through the caller's factory, and
 * EstadoNavegadorRegistros later finds them by name under a parent widget, so the names in both
 * lists must match.
 */
#include "components/controls/navegador_registros.h"

#include <QBoxLayout>
#include <QPushButton>
#include <string>

namespace ledra {

void AnadirNavegadorRegistros(QBoxLayout& tira, const FabricaBoton& crear) {
    struct Nav {
        const char* texto;
        const char* nombre;
        const char* pista;
    };
    for (const Nav& n : {Nav{"|<", "wwNavButtonPrimero", "Primer Registro"},
                         Nav{"<", "wwNavButtonAnterior", "Registro Anterior"},
                         Nav{">", "wwNavButtonSiguiente", "Registro Siguiente"},
                         Nav{">|", "wwNavButtonUltimo", "Ultimo Registro"},
                         Nav{"+", "wwNavButtonInsertar", "Añadir Registro"},
                         Nav{"-", "wwNavButtonEliminar", "Eliminar Registro"},
                         Nav{"Modificar", "wwNavButtonModificar", "Modificar registro"},
                         Nav{"Confirmar", "wwNavButtonConfirmar", "Confirmar Cambios"},
                         Nav{"Cancelar", "wwNavButtonCancelar", "Cancelar Cambios"},
                         Nav{"Refrescar", "wwNavButtonRefrescar", "Refrescar Datos"}}) {
        QPushButton* b = crear(QString::fromUtf8(n.texto), n.nombre, QString::fromUtf8(n.pista));
        // Word captions, longer than two characters, get up to 90 pixels; symbol captions such as
        // |< get up to 34.
        b->setMaximumWidth(std::char_traits<char>::length(n.texto) > 2 ? 90 : 34);
        tira.addWidget(b);
    }
}

void EstadoNavegadorRegistros(const QWidget& padre, bool editando) {
    // A button not found under padre is skipped; the delete button is in neither list, so its
    // enabled state is left as it is.
    for (const char* n :
         {"wwNavButtonPrimero", "wwNavButtonAnterior", "wwNavButtonSiguiente", "wwNavButtonUltimo",
          "wwNavButtonInsertar", "wwNavButtonModificar", "wwNavButtonRefrescar"})
        if (auto* b = padre.findChild<QPushButton*>(n))
            b->setEnabled(!editando);
    for (const char* n : {"wwNavButtonConfirmar", "wwNavButtonCancelar"})
        if (auto* b = padre.findChild<QPushButton*>(n))
            b->setEnabled(editando);
}

}  // namespace ledra
