#include "admin/users/logins_servidor.h"

#include <stdexcept>

#include "platform/dataset/dataset.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"

namespace ledra {

namespace {

bool letra(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool digito(char c) {
    return c >= '0' && c <= '9';
}

std::string validado(std::string_view nombre) {
    if (!EsNombreLogin(nombre))
        throw std::invalid_argument(
            "El nombre de usuario \"" + std::string(nombre) +
            "\" no es válido: debe empezar por una letra y tener sólo letras sin acentos, "
            "números, \"_\" o \"$\" (31 caracteres como máximo).");
    return data::upperText(nombre);
}

void validarClave(std::string_view clave) {
    std::string e = ErrorClave(clave);
    if (!e.empty())
        throw std::invalid_argument(e);
}

}  // namespace

bool EsNombreLogin(std::string_view nombre) {
    if (nombre.empty() || nombre.size() > 31 || !letra(nombre.front()))
        return false;
    for (char c : nombre)
        if (!letra(c) && !digito(c) && c != '_' && c != '$')
            return false;
    return true;
}

std::string ErrorClave(std::string_view clave) {
    if (clave.empty())
        return "La clave del usuario no puede estar vacía.";
    // Counted in characters: a UTF-8 continuation byte does not start one.
    std::size_t caracteres = 0;
    for (unsigned char c : clave) {
        if (c < 0x20 || c == 0x7F)
            return "La clave del usuario no puede contener caracteres de control.";
        caracteres += (c & 0xC0) != 0x80;
    }
    if (caracteres > kLongitudMaximaClave)
        return "La clave del usuario no puede tener más de " +
               std::to_string(kLongitudMaximaClave) + " caracteres.";
    return {};
}

std::string LiteralClave(std::string_view clave) {
    std::string s = "'";
    for (char c : clave) {
        s += c;
        if (c == '\'')
            s += '\'';
    }
    return s + "'";
}

void LoginsServidor::ejecutar(const std::string& sql) {
    db::Transaction tr(bd_);
    db::Statement st(bd_, tr, sql);
    st.execute();
    tr.commit();
}

bool LoginsServidor::Existe(std::string_view nombre) {
    std::string n = validado(nombre);
    db::Transaction tr(bd_, {"read_committed", "rec_version", "read"});
    db::Statement q(bd_, tr, "SELECT COUNT(*) FROM SEC$USERS WHERE SEC$USER_NAME = :NOMBRE");
    q.setParam("NOMBRE", n);
    q.openCursor();
    bool hay = q.fetch() && q.value(0u).asInt() > 0;
    q.closeCursor();
    tr.commit();
    return hay;
}

bool LoginsServidor::Crear(std::string_view nombre, std::string_view clave) {
    std::string n = validado(nombre);
    validarClave(clave);
    if (Existe(n))
        return false;
    ejecutar("CREATE USER " + n + " PASSWORD " + LiteralClave(clave));
    return true;
}

void LoginsServidor::CrearOCambiar(std::string_view nombre, std::string_view clave) {
    std::string n = validado(nombre);
    validarClave(clave);
    ejecutar("CREATE OR ALTER USER " + n + " PASSWORD " + LiteralClave(clave));
}

bool LoginsServidor::Borrar(std::string_view nombre) {
    std::string n = validado(nombre);
    if (!Existe(n))
        return false;
    ejecutar("DROP USER " + n);
    return true;
}

}  // namespace ledra
