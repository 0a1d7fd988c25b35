#pragma once

#include <QWidget>
#include <string>

namespace ledra::test {

// Saves a picture of the widget as name.png in the folder named by
// LEDRA_CAPTURAS, when it is set (to look at the windows as a user would).
void Captura(QWidget& w, const std::string& nombre);

// Standard output of a command run with /bin/sh; empty when it fails.
std::string Salida(const std::string& orden);

}  // namespace ledra::test
