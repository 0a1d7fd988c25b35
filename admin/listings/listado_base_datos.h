#pragma once

#include <string>

class QWidget;

namespace ledra {

class TDatos;

// "Listado B. Datos": the query window, then, on "&Aceptar", the preview of
// the companies and years it chose. OrdenarPorColumna is the main window's
// sort column. Errors reach the user through the data module.
void ListadoBaseDatos(TDatos& datos, std::string& OrdenarPorColumna, QWidget* parent);

}  // namespace ledra
