/*
 * Builds the connection parameter lines from the credentials, with the names in upper or lower
 * case; the role line is left out when Rol is empty.
 */
#include "admin/data/credenciales.h"

namespace ledra {

std::vector<std::string> Credenciales::ParametrosConexion(bool minusculas) const {
    std::vector<std::string> lineas{(minusculas ? "user_name=" : "USER_NAME=") + Usuario,
                                    (minusculas ? "password=" : "PASSWORD=") + Clave};
    if (!Rol.empty())
        lineas.push_back((minusculas ? "sql_role_name=" : "SQL_ROLE_NAME=") + Rol);
    lineas.emplace_back("lc_ctype=ISO8859_1");
    return lineas;
}

}  // namespace ledra
