#pragma once

#include <string>

namespace ledra {

// How code below the windows asks and tells the user. The program gives its
// components a Qt implementation; tests and the unattended mode give a
// scripted one. A component without one asks nothing (it goes ahead) and
// writes its messages to standard error.
class Interaccion {
  public:
    virtual ~Interaccion() = default;

    // A question with Yes and No buttons; true for Yes.
    virtual bool preguntarSiNo(const std::string& texto) = 0;
    // A plain message box with an OK button.
    virtual void mensaje(const std::string& texto) = 0;
    // The wait cursor of database work, on or off.
    virtual void cursorEspera(bool /*activo*/) {}
};

}  // namespace ledra
