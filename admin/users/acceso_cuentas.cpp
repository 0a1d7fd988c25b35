/*
 * Loads, edits and saves one user's permissions on the accounts of one accounting database. Cargar
 * reads both account tables joined to PERMUSUARIO_CTAS into filas_, sorted by code so that Buscar
 * can binary search. Poner, MarcarTodos, DesmarcarTodos and ConfirmarCambiosGrupoCuentas change
 * only that table in memory, and marking a permission with Poner clears the other two in that row.
 * ConfirmarCambiosCuentasMayor writes every row back and loads again, while Modificar tells
 * callers whether marks may be unsaved.
 */
#include "admin/users/acceso_cuentas.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <stdexcept>

#include "platform/db/database.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"

namespace ledra {

namespace {

// Trims spaces only, not tabs: "  12 " gives "12", and a text of only spaces gives an empty
// string.
std::string recortar(std::string s) {
    auto a = s.find_first_not_of(' ');
    auto b = s.find_last_not_of(' ');
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// The stored permission as a number; none when it cannot be read as one
// (no row).
std::optional<int> numero(const db::Value& v) {
    if (v.isNull())
        return std::nullopt;
    // The whole trimmed text must be a number: "3 " gives 3, while "3a" and "" give none, which
    // Cargar reads as full control.
    std::string t = recortar(v.asString());
    int n = 0;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
    if (ec != std::errc() || p != t.data() + t.size())
        return std::nullopt;
    return n;
}

// Maps a permission to its field by reference so callers can read or write it; Denegar falls out
// of the switch to the last return.
int& campo(CuentaAcceso& c, PermisoCuenta p) {
    switch (p) {
        case PermisoCuenta::SoloLectura:
            return c.SoloLectura;
        case PermisoCuenta::ControlTotal:
            return c.ControlTotal;
        case PermisoCuenta::Denegar:
            break;
    }
    return c.Denegar;
}

}  // namespace

int CuentaAcceso::Valor(PermisoCuenta p) const {
    // The const_cast only lends campo a reference; Valor reads it and changes nothing.
    return campo(const_cast<CuentaAcceso&>(*this), p);
}

// A field counts only when it holds its own marked value, and the checks run in this order; a row
// with no mark, or with a mark of another value, is saved as 2.
int CuentaAcceso::TipoPermiso() const {
    if (SoloLectura == 1)
        return 1;
    if (ControlTotal == 2)
        return 2;
    if (Denegar == 3)
        return 3;
    return 2;
}

std::string FormatoMiles(std::int64_t n) {
    if (n == 0)
        return {};
    // Digits are grouped from the right: 1234567 has seven digits, so a dot goes before positions
    // 1 and 4, giving "1.234.567"; a negative number gets its sign back afterwards.
    std::string d = std::to_string(n < 0 ? -n : n);
    std::string r;
    for (std::size_t i = 0; i < d.size(); ++i) {
        if (i > 0 && (d.size() - i) % 3 == 0)
            r.push_back('.');
        r.push_back(d[i]);
    }
    return n < 0 ? "-" + r : r;
}

EditorAccesoCuentas::EditorAccesoCuentas(db::Database& bd, std::int64_t IdUsuario)
    : bd_(bd), idUsuario_(IdUsuario) {}

void EditorAccesoCuentas::Cargar() {
    std::vector<CuentaAcceso> filas;
    // One read-only transaction covers both queries.
    db::Transaction tr(bd_, {"read_committed", "rec_version", "nowait", "read"});
    // Ledger accounts, then auxiliary accounts, each with the user's row.
    for (auto [tabla, codigo, nombre] :
         {std::tuple{"CUENTASMAYOR", "CODIGO_MAY", "NOMBRE_MAY"},
          std::tuple{"CUENTASAUXILIARES", "CODIGO_CTA", "NOMBRE_CTA"}}) {
        // The LEFT JOIN keeps accounts with no permission row: their id and type come back null,
        // so IdPermUsuario stays empty and the type defaults to full control. Ordering by id
        // within each code makes an account's first row the one with the lowest
        // IDPERMUSUARIO_PCTAS.
        db::Statement q(bd_, tr,
                        std::string("SELECT P.IDPERMUSUARIO_PCTAS, C.") + codigo + ", C." + nombre +
                            ", P.TIPOPERMISO_PCTAS FROM " + tabla +
                            " C LEFT JOIN PERMUSUARIO_CTAS P ON P.CUENTA_PCTAS = C." + codigo +
                            " AND P.ID_USUARIO_PCTAS = :ParIdUsuario ORDER BY C." + codigo +
                            ", P.IDPERMUSUARIO_PCTAS");
        q.setParam("ParIdUsuario", idUsuario_);
        q.openCursor();
        // anterior and primera restart for each table, so a code found in both tables gives two
        // rows.
        std::string anterior;
        bool primera = true;
        while (q.fetch()) {
            CuentaAcceso c;
            c.Cuenta = q.value(1u).asString();
            // Two stored rows of one account: the first counts.
            if (!primera && c.Cuenta == anterior)
                continue;
            primera = false;
            anterior = c.Cuenta;
            if (!q.value(0u).isNull())
                c.IdPermUsuario = q.value(0u).asInt();
            c.NombreCuenta = q.value(2u).asString();
            switch (numero(q.value(3u)).value_or(2)) {
                case 1:
                    c.SoloLectura = 1;
                    break;
                case 3:
                    c.Denegar = 3;
                    break;
                default:
                    c.ControlTotal = 2;
                    break;
            }
            filas.push_back(std::move(c));
        }
    }
    tr.commit();
    // The sort is byte-wise on the code, which Buscar's lower_bound needs ("10" sorts before "2").
    // It is stable, so for a code in both tables the ledger row stays first and is the one Buscar
    // finds.
    std::stable_sort(filas.begin(), filas.end(), [](const CuentaAcceso& a, const CuentaAcceso& b) {
        return a.Cuenta < b.Cuenta;
    });
    filas_ = std::move(filas);
    Modificar = true;
}

std::optional<std::size_t> EditorAccesoCuentas::Buscar(const std::string& cuenta) const {
    auto it =
        std::lower_bound(filas_.begin(), filas_.end(), cuenta,
                         [](const CuentaAcceso& c, const std::string& v) { return c.Cuenta < v; });
    if (it == filas_.end() || it->Cuenta != cuenta)
        return std::nullopt;
    return static_cast<std::size_t>(it - filas_.begin());
}

void EditorAccesoCuentas::Poner(std::size_t fila, PermisoCuenta p, int valor) {
    // at throws std::out_of_range for a row past the end of the table.
    CuentaAcceso& c = filas_.at(fila);
    campo(c, p) = valor;
    // Clearing a mark leaves the other two as they are, so a row can end with none marked.
    // Marking, e.g. Poner(i, Denegar, 3), sets Denegar to 3 and the other two to 0.
    if (valor == 0)
        return;
    for (PermisoCuenta otro :
         {PermisoCuenta::SoloLectura, PermisoCuenta::ControlTotal, PermisoCuenta::Denegar})
        if (otro != p)
            campo(c, otro) = 0;
}

void EditorAccesoCuentas::MarcarTodos(PermisoCuenta p) {
    Modificar = true;
    // The enum's value is the marked value, so marking Denegar writes 3 in every row and clears
    // the other two.
    for (std::size_t i = 0; i < filas_.size(); ++i)
        Poner(i, p, static_cast<int>(p));
}

void EditorAccesoCuentas::DesmarcarTodos(PermisoCuenta p) {
    Modificar = true;
    for (std::size_t i = 0; i < filas_.size(); ++i)
        Poner(i, p, 0);
}

bool EditorAccesoCuentas::EsGrupo(std::size_t fila) const {
    // Spaces are trimmed first: "43" and " 7 " are groups, "430" is not, and "43A" throws.
    const std::string cuenta = recortar(filas_.at(fila).Cuenta);
    long long n = 0;
    auto [p, ec] = std::from_chars(cuenta.data(), cuenta.data() + cuenta.size(), n);
    if (cuenta.empty() || ec != std::errc() || p != cuenta.data() + cuenta.size())
        throw std::invalid_argument("'" + cuenta + "' no es un valor entero válido");
    return n < 99;
}

int EditorAccesoCuentas::ValorAlternado(std::size_t fila, PermisoCuenta p) const {
    // Example: a ControlTotal cell holding 2 gives 0, and one holding 0 gives 2.
    return filas_.at(fila).Valor(p) == static_cast<int>(p) ? 0 : static_cast<int>(p);
}

void EditorAccesoCuentas::ConfirmarCambiosGrupoCuentas(const std::string& Cuenta, PermisoCuenta p,
                                                       int Valor) {
    // The prefix search runs on the stored permission rows, not on the table. An account whose
    // code begins with Cuenta but has no stored row is left as it is, and a stored code missing
    // from the table is skipped. The set drops repeated codes, and Modificar is not changed here.
    db::Transaction tr(bd_, {"read_committed", "rec_version", "nowait", "read"});
    db::Statement q(bd_, tr,
                    "SELECT CUENTA_PCTAS FROM PERMUSUARIO_CTAS WHERE ID_USUARIO_PCTAS = :USUARIO "
                    "AND CUENTA_PCTAS STARTING WITH :GRUPO");
    q.setParam("USUARIO", idUsuario_);
    q.setParam("GRUPO", Cuenta);
    std::set<std::string> guardadas;
    q.openCursor();
    while (q.fetch())
        guardadas.insert(q.value(0u).asString());
    tr.commit();
    for (const std::string& c : guardadas)
        if (auto i = Buscar(c))
            Poner(*i, p, Valor);
}

void EditorAccesoCuentas::ConfirmarCambiosCuentasMayor() {
    // Cleared first and set back only if writing fails; a failure leaves the table and its marks
    // as they were, ready for another try.
    Modificar = false;
    {
        db::Transaction tr(bd_, {"read_committed", "rec_version", "nowait"});
        // Both statements are built once and reused for every row.
        db::Statement editar(bd_, tr,
                             "UPDATE PERMUSUARIO_CTAS SET TIPOPERMISO_PCTAS = :TIPO WHERE "
                             "IDPERMUSUARIO_PCTAS = :ID AND ID_USUARIO_PCTAS = :USUARIO");
        db::Statement anadir(
            bd_, tr,
            "INSERT INTO PERMUSUARIO_CTAS (IDPERMUSUARIO_PCTAS, ID_USUARIO_PCTAS, "
            "CUENTA_PCTAS, TIPOPERMISO_PCTAS) VALUES (GEN_ID(GENIDPERMUSUARIO_CTAS, "
            "1), :USUARIO, :CUENTA, :TIPO)");
        try {
            for (const CuentaAcceso& c : filas_) {
                // Every row is written, changed or not, with the permission TipoPermiso resolves.
                const std::string tipo = std::to_string(c.TipoPermiso());
                bool hecho = false;
                if (c.IdPermUsuario) {
                    editar.setParam("TIPO", tipo);
                    editar.setParam("ID", *c.IdPermUsuario);
                    // The user's id in the WHERE keeps a row of another user from being changed
                    // through a stale id.
                    editar.setParam("USUARIO", idUsuario_);
                    editar.execute();
                    // A row deleted meanwhile is added again.
                    hecho = editar.affectedRows() > 0;
                }
                if (!hecho) {
                    // A new row takes its id from GENIDPERMUSUARIO_CTAS in the INSERT itself.
                    anadir.setParam("USUARIO", idUsuario_);
                    anadir.setParam("CUENTA", c.Cuenta);
                    anadir.setParam("TIPO", tipo);
                    anadir.execute();
                }
            }
            tr.commit();
        } catch (...) {
            Modificar = true;
            throw;  // the transaction rolls back as it goes
        }
    }
    // Reloading gives new rows their ids, so the next save updates them instead of adding them
    // again. Cargar sets Modificar, which is cleared after it.
    Cargar();
    Modificar = false;
}

std::string EditorAccesoCuentas::TotalRegistros() const {
    // An empty table gives " Total Reg.   " because FormatoMiles returns nothing for 0.
    return " Total Reg.  " + FormatoMiles(static_cast<std::int64_t>(filas_.size())) + " ";
}

}  // namespace ledra
