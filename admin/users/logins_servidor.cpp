/*
 * Manages the server's logins with user statements built as text, because such statements take no
 * parameters. The free functions decide what may enter that text: names must pass EsNombreLogin
 * and are upper-cased, and passwords must pass ErrorClave and are quoted by LiteralClave. Every
 * statement goes through ejecutar, which runs it in its own transaction. Any server error is
 * rethrown with the statement and password removed by SinClave.
 */
#include "admin/users/logins_servidor.h"

#include <stdexcept>

#include "platform/dataset/dataset.h"
#include "platform/db/error.h"
#include "platform/db/login.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"

namespace ledra {

namespace {

// Plain ASCII ranges, so accented letters count as neither letter nor digit, whatever the locale.
bool letra(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool digito(char c) {
    return c >= '0' && c <= '9';
}

// Returns the name upper-cased, the form the server stores for an unquoted name, so Existe's
// lookup matches what CREATE USER made.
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
    // db::invalidLogin also gets the final say on a name; the empty password argument leaves it
    // only the name to judge.
    if (nombre.empty() || db::invalidLogin(nombre, {}) || !letra(nombre.front()))
        return false;
    for (char c : nombre)
        if (!letra(c) && !digito(c) && c != '_' && c != '$')
            return false;
    return true;
}

// Counts characters, not bytes, so the limit matches the field's. "contraseña1" is 12 bytes but 11
// characters (ñ is C3 B1) and is refused for length. A three-byte character such as E2 82 AC is
// refused for the alphabet.
std::string ErrorClave(std::string_view clave) {
    if (clave.empty())
        return "La clave del usuario no puede estar vacía.";
    // Counted in characters: a UTF-8 continuation byte does not start one.
    std::size_t caracteres = 0;
    for (std::size_t i = 0; i < clave.size(); ++i, ++caracteres) {
        const auto c = static_cast<unsigned char>(clave[i]);
        if (c < 0x20 || c == 0x7F)
            return "La clave del usuario no puede contener caracteres de control.";
        if (c < 0x80)
            continue;
        // The databases keep the password in ISO8859_1: only the UTF-8
        // forms of its characters (two bytes, C2 or C3 first) can be stored.
        if ((c == 0xC2 || c == 0xC3) && i + 1 < clave.size() &&
            (static_cast<unsigned char>(clave[i + 1]) & 0xC0) == 0x80) {
            // Skips the continuation byte, so the pair counts as one character in caracteres.
            ++i;
            continue;
        }
        return "La clave del usuario sólo puede tener letras, números y signos del alfabeto "
               "occidental (ISO 8859-1).";
    }
    if (caracteres > kLongitudMaximaClave)
        return "La clave del usuario no puede tener más de " +
               std::to_string(kLongitudMaximaClave) + " caracteres.";
    if (auto porque = db::invalidLogin({}, clave))
        return *porque + ".";
    return {};
}

std::string SinClave(std::string texto, std::string_view sentencia, std::string_view clave) {
    // The search resumes after the inserted text, so a replacement that contains what it replaces
    // is not scanned again. For the password "*", each "*" becomes "******" without looping. An
    // empty que is skipped because it would match at every position.
    auto quitar = [&texto](std::string_view que, std::string_view por) {
        if (que.empty())
            return;
        for (auto p = texto.find(que); p != std::string::npos; p = texto.find(que, p + por.size()))
            texto.replace(p, que.size(), por);
    };
    quitar(sentencia, "(orden de usuarios del servidor)");
    if (!clave.empty()) {
        // The quoted literal goes first: a password with a quote appears doubled in the statement
        // (a'b as 'a''b'), which the raw replacement alone would miss.
        quitar(LiteralClave(clave), "'******'");
        quitar(clave, "******");
    }
    return texto;
}

// For a'b this gives 'a''b'; an empty password gives ''.
std::string LiteralClave(std::string_view clave) {
    std::string s = "'";
    for (char c : clave) {
        s += c;
        if (c == '\'')
            s += '\'';
    }
    return s + "'";
}

void LoginsServidor::ejecutar(const std::string& sql, std::string_view clave) {
    try {
        db::Transaction tr(bd_);
        db::Statement st(bd_, tr, sql);
        st.execute();
        tr.commit();
    } catch (const db::Error& e) {
        // The statement carries the password: no message may repeat it.
        throw db::Error(SinClave(e.what(), sql, clave), e.code(), e.sqlCode(), e.codes());
    }
}

bool LoginsServidor::Existe(std::string_view nombre) {
    std::string n = validado(nombre);
    // A read-only, read-committed transaction sees logins committed by other connections.
    db::Transaction tr(bd_, {"read_committed", "rec_version", "read"});
    db::Statement q(bd_, tr, "SELECT COUNT(*) FROM SEC$USERS WHERE SEC$USER_NAME = :NOMBRE");
    q.setParam("NOMBRE", n);
    q.openCursor();
    // COUNT(*) always yields one row; the fetch check guards only the access.
    bool hay = q.fetch() && q.value(0u).asInt() > 0;
    q.closeCursor();
    tr.commit();
    return hay;
}

bool LoginsServidor::Crear(std::string_view nombre, std::string_view clave) {
    std::string n = validado(nombre);
    validarClave(clave);
    // The check and the CREATE run in separate transactions.
    if (Existe(n))
        return false;
    ejecutar("CREATE USER " + n + " PASSWORD " + LiteralClave(clave), clave);
    return true;
}

void LoginsServidor::CrearOCambiar(std::string_view nombre, std::string_view clave) {
    std::string n = validado(nombre);
    validarClave(clave);
    // One statement, so no existence check is needed, and an existing login's password is
    // replaced.
    ejecutar("CREATE OR ALTER USER " + n + " PASSWORD " + LiteralClave(clave), clave);
}

bool LoginsServidor::Borrar(std::string_view nombre) {
    std::string n = validado(nombre);
    if (!Existe(n))
        return false;
    // The empty password leaves SinClave only the statement to hide.
    ejecutar("DROP USER " + n, {});
    return true;
}

}  // namespace ledra
