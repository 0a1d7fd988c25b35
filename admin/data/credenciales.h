#pragma once

#include <string>
#include <vector>

namespace ledra {

// Who a connection or a server tool logs in as: the login, its password and
// the role, if any. Handed by value or reference to what needs it; the
// password is never written to a log, a message or a command line.
struct Credenciales {
    std::string Usuario = "SYSDBA";
    std::string Clave;
    std::string Rol;

    // The parameter lines of a connection: user, password, the role when
    // there is one, and the character set ISO8859_1. minusculas writes the
    // names in lower case, as the document database's connection has them.
    std::vector<std::string> ParametrosConexion(bool minusculas = false) const;

    bool operator==(const Credenciales&) const = default;
};

// The session's password under the name the data module has always given
// it: reading gives the password of the credentials it views, assigning
// changes it there. It holds no copy.
class ClaveSesion {
  public:
    explicit ClaveSesion(Credenciales& credenciales) : c_(credenciales) {}
    ClaveSesion(const ClaveSesion&) = delete;
    ClaveSesion& operator=(const ClaveSesion&) = delete;

    ClaveSesion& operator=(std::string clave) {
        c_.Clave = std::move(clave);
        return *this;
    }
    operator const std::string&() const { return c_.Clave; }
    const std::string& str() const { return c_.Clave; }
    bool empty() const { return c_.Clave.empty(); }
    void clear() { c_.Clave.clear(); }
    bool operator==(const std::string& otra) const { return c_.Clave == otra; }

  private:
    Credenciales& c_;
};

}  // namespace ledra
