#pragma once

#include <QPixmap>
#include <QString>

class QWidget;
class QPushButton;

namespace ledra::dialogos {

// The pictures the dialogs show.
enum class Imagen { Informacion, Aviso, Error, Pregunta };

QPixmap pixmapDe(Imagen imagen, int lado = 48);

// Puts a window in the middle of the screen it is on.
void centrarEnPantalla(QWidget& ventana);
// Puts a window in the middle of another one (of the screen without one).
void centrarSobre(QWidget& ventana, const QWidget* otra);

// Margin and spacing of every dialog.
inline constexpr int kMargen = 12;
inline constexpr int kEspacio = 8;
// Width of the command buttons.
inline constexpr int kAnchoBoton = 96;

QPushButton* nuevoBoton(const QString& texto, QWidget* padre);

}  // namespace ledra::dialogos
