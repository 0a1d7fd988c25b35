// ledra7-cloud-client: a command-line client of the cloud data service.
//
//   ledra7-cloud-client [--host H] [--port N] [--user U] [--database RUTA] [--json] COMMAND
//
//   read CLASS PROVIDER [NAME=VALUE ...] [--sql STATEMENT]
//        prints the rows (tab-separated with a header, or a JSON array of rows with --json)
//   apply CLASS PROVIDER      applies the JSON array of changes read from stdin
//   raw                       sends each line of stdin (one JSON request) and prints the reply
//
// With --database the session first calls TSesionMetodos.AbrirBaseDeDatos with
// --user and the password from LEDRA7_PASSWORD, or asked for on the terminal.
#include <termios.h>
#include <unistd.h>

#include <QJsonDocument>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "service/cliente/cliente.h"

using namespace ledra::service;

namespace {

std::string password() {
    // The environment variable wins; otherwise one line is read from stdin, with echo turned off
    // only when stdin is a terminal whose attributes could be read.
    if (const char* p = std::getenv("LEDRA7_PASSWORD"))
        return p;
    termios antes{};
    const bool terminal = ::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &antes) == 0;
    if (terminal) {
        std::cerr << "Contraseña: " << std::flush;
        termios sinEco = antes;
        sinEco.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &sinEco);
    }
    std::string p;
    std::getline(std::cin, p);
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &antes);
        std::cerr << "\n";
    }
    return p;
}

QJsonValue valorParametro(const std::string& texto) {
    bool ok = false;
    const QString q = QString::fromStdString(texto);
    // Integers are tried first, so "42" travels as an integer and "4.5" as a double; anything
    // else, e.g. "abc" or an empty value, travels as text.
    const qlonglong i = q.toLongLong(&ok);
    if (ok)
        return i;
    const double d = q.toDouble(&ok);
    if (ok)
        return d;
    return q;
}

// A cell in the table: a text as it is, null as nothing, the rest as JSON
// writes it (integers exact).
std::string texto(const CeldaRemota& c) {
    if (c.esNulo())
        return "";
    if (c.tipo() == CeldaRemota::Tipo::Texto)
        return c.texto();
    return c.textoJson();
}

// Status 2 for usage errors, 0 when the text is asked for with --help.
int uso(std::ostream& salida = std::cerr, int estado = 2) {
    salida << "uso: ledra7-cloud-client [--host H] [--port N] [--user U] [--database RUTA]\n"
              "                         [--json] read CLASE PROVEEDOR [NOMBRE=VALOR...] [--sql S]\n"
              "                                | apply CLASE PROVEEDOR | raw\n"
              "\n"
              "  read   lee las filas de un proveedor (o de la sentencia --sql)\n"
              "  apply  aplica los cambios que llegan por la entrada estándar (lista JSON)\n"
              "  raw    envía peticiones JSON de la entrada estándar, una por línea\n"
              "\n"
              "La contraseña se toma de LEDRA7_PASSWORD o se pide sin eco en el terminal.\n";
    return estado;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> a(argv + 1, argv + argc);
    // --help is recognised only as the sole argument.
    if (a.size() == 1 && (a[0] == "--help" || a[0] == "-h"))
        return uso(std::cout, 0);
    std::string host = "127.0.0.1", usuario = "SYSDBA", ruta;
    int puerto = 216;
    bool json = false;
    std::size_t i = 0;
    // Options are read only before the command, and the first argument not starting with "--" is
    // the command. --json takes no value; every other option needs a following argument or usage
    // is printed.
    for (; i < a.size() && a[i].rfind("--", 0) == 0; ++i) {
        if (a[i] == "--json") {
            json = true;
            continue;
        }
        if (i + 1 >= a.size())
            return uso();
        if (a[i] == "--host")
            host = a[++i];
        else if (a[i] == "--port")
            puerto = std::atoi(a[++i].c_str());
        else if (a[i] == "--user")
            usuario = a[++i];
        else if (a[i] == "--database")
            ruta = a[++i];
        else
            return uso();
    }
    if (i >= a.size() || puerto <= 0 || puerto > 65535)
        return uso();
    const std::string orden = a[i++];
    try {
        Cliente c;
        c.conectar(host, static_cast<std::uint16_t>(puerto));
        // The password is asked for only with --database, and only after the connection is made.
        if (!ruta.empty())
            c.AbrirBaseDeDatos(usuario, password(), ruta);
        // read needs a class and a provider. The remaining arguments are NAME=VALUE pairs or --sql
        // with its statement; a --sql at the very end with no statement fails the NAME=VALUE check
        // and prints usage.
        if (orden == "read" && i + 2 <= a.size()) {
            const std::string clase = a[i++], proveedor = a[i++];
            QJsonObject params;
            std::optional<std::string> sql;
            for (; i < a.size(); ++i) {
                if (a[i] == "--sql" && i + 1 < a.size()) {
                    sql = a[++i];
                    continue;
                }
                const auto igual = a[i].find('=');
                if (igual == std::string::npos)
                    return uso();
                params.insert(QString::fromStdString(a[i].substr(0, igual)),
                              valorParametro(a[i].substr(igual + 1)));
            }
            const FilasRemotas f = c.leer(clase, proveedor, params, sql);
            if (json) {
                // The cells as they came, one row per line.
                std::cout << "[";
                for (std::size_t k = 0; k < f.rows.size(); ++k) {
                    std::cout << (k ? ",\n    [" : "\n    [");
                    for (std::size_t j = 0; j < f.rows[k].size(); ++j)
                        std::cout << (j ? ", " : "") << f.rows[k][j].textoJson();
                    std::cout << "]";
                }
                // An empty result prints "[]" on one line; otherwise each row starts a new line
                // indented by four spaces, and the closing bracket gets its own line.
                std::cout << (f.rows.empty() ? "]\n" : "\n]\n");
                return 0;
            }
            // A tab-separated header of column names, then one line per row; nulls print empty, so
            // a null and an empty text look the same.
            for (std::size_t k = 0; k < f.columns.size(); ++k)
                std::cout << (k ? "\t" : "") << f.columns[k].name;
            std::cout << "\n";
            for (const auto& r : f.rows) {
                for (std::size_t k = 0; k < r.size(); ++k)
                    std::cout << (k ? "\t" : "") << texto(r[k]);
                std::cout << "\n";
            }
            return 0;
        }
        // apply takes exactly a class and a provider. All of stdin is read before parsing, and
        // anything other than a JSON array ends with status 2 without sending.
        if (orden == "apply" && i + 2 == a.size()) {
            std::string entrada((std::istreambuf_iterator<char>(std::cin)), {});
            const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(entrada));
            if (!doc.isArray()) {
                std::cerr << "la entrada estándar debe contener una lista JSON de cambios\n";
                return 2;
            }
            const QJsonObject r = c.aplicar(a[i], a[i + 1], doc.array());
            std::cout << QJsonDocument(r).toJson(QJsonDocument::Compact).toStdString() << "\n";
            return 0;
        }
        // raw takes no further arguments. Blank lines are skipped, and each other line waits for
        // its reply before the next one is sent, so replies print in request order.
        if (orden == "raw" && i == a.size()) {
            std::string linea;
            while (std::getline(std::cin, linea)) {
                if (linea.empty())
                    continue;
                c.enviarTrama(linea);
                const auto r = c.recibirTrama();
                // An absent reply means the service closed the connection, which ends the run with
                // status 1.
                if (!r) {
                    std::cerr << "el servicio cerró la conexión\n";
                    return 1;
                }
                std::cout << *r << "\n";
            }
            return 0;
        }
        // A wrong command or argument count reaches here only after the connection (and any
        // database opening) has been made.
        return uso();
    } catch (const ErrorCliente& e) {
        // The error code is shown only when it is non-zero.
        std::cerr << "error (" << e.kind() << (e.code() ? ", " + std::to_string(e.code()) : "")
                  << "): " << e.what() << "\n";
        return 1;
    }
}
