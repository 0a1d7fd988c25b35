#pragma once

#include <QString>
#include <functional>

class QBoxLayout;
class QPushButton;
class QWidget;

namespace ledra {

// Makes one button of a work area: caption, object name and hint.
using FabricaBoton =
    std::function<QPushButton*(const QString& texto, const char* nombre, const QString& pista)>;

// The record navigator of the work areas, in its fixed order (first, prior,
// next, last, insert, delete, edit, post, cancel, refresh), each button made
// by crear and added to tira.
void AnadirNavegadorRegistros(QBoxLayout& tira, const FabricaBoton& crear);

// Enables the navigator's buttons under padre for the state of its dataset:
// while a record is edited or inserted only "Eliminar Registro",
// "Confirmar Cambios" and "Cancelar Cambios" act (moving away would post the
// record unasked); otherwise every button but those two of the pending
// record.
void EstadoNavegadorRegistros(const QWidget& padre, bool editando);

}  // namespace ledra
