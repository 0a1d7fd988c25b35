#pragma once

#include <QString>
#include <functional>

class QBoxLayout;
class QPushButton;

namespace ledra {

// Makes one button of a work area: caption, object name and hint.
using FabricaBoton =
    std::function<QPushButton*(const QString& texto, const char* nombre, const QString& pista)>;

// The record navigator of the work areas, in its fixed order (first, prior,
// next, last, insert, delete, edit, post, cancel, refresh), each button made
// by crear and added to tira.
void AnadirNavegadorRegistros(QBoxLayout& tira, const FabricaBoton& crear);

}  // namespace ledra
