/*
 * Reads tables of an ODBC data source through a Qt SQL connection registered under a name of its
 * own. The constructor opens the connection, Leer runs a forward-only SELECT of every column and
 * turns each value into text keyed by the upper-case column name, and the destructor closes and
 * unregisters the connection. ConexionDeFicheroDsn turns the [ODBC] section of a .dsn file into a
 * connection string to pass to the constructor.
 */
#include "platform/readers/odbc/fuente_odbc.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <atomic>
#include <fstream>

namespace ledra::readers {

namespace {

std::string mayusculas(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string texto(const QVariant& v) {
    if (v.isNull())
        return {};
    switch (v.typeId()) {
        case QMetaType::Bool:
            return v.toBool() ? "T" : "F";
        case QMetaType::QDate:
            return v.toDate().toString("yyyy-MM-dd").toStdString();
        case QMetaType::QDateTime:
            return v.toDateTime().toString("yyyy-MM-dd HH:mm:ss").toStdString();
        case QMetaType::Double:
        case QMetaType::Float:
            // Fifteen significant digits in the shortest form, so 0.1 gives "0.1" and 2.0 gives
            // "2".
            return QString::number(v.toDouble(), 'g', 15).toStdString();
        default: {
            // Integers and strings fall here; only trailing blanks are dropped, leading ones are
            // kept.
            QString s = v.toString();
            while (s.endsWith(' '))
                s.chop(1);
            return s.toStdString();
        }
    }
}

std::string recortar(std::string s) {
    // A trailing CR is dropped as well, for files with CR LF line ends read by getline.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.pop_back();
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    return s.substr(i);
}

}  // namespace

std::string FuenteOdbc::ConexionDeFicheroDsn(const std::string& fichero) {
    std::ifstream in(fichero);
    if (!in)
        throw OdbcError("No se puede leer el origen de datos " + fichero + ".");
    std::string linea, cadena;
    bool seccion = false, driver = false;
    while (std::getline(in, linea)) {
        linea = recortar(linea);
        if (linea.empty() || linea[0] == ';' || linea[0] == '#')
            continue;
        if (linea[0] == '[') {
            // Each header opens or closes the section: keys count only between "[ODBC]" (in any
            // case) and the next header.
            seccion = mayusculas(linea) == "[ODBC]";
            continue;
        }
        const auto igual = linea.find('=');
        if (!seccion || igual == std::string::npos)
            continue;
        const std::string clave = recortar(linea.substr(0, igual));
        std::string valor = recortar(linea.substr(igual + 1));
        if (clave.empty() || valor.empty())
            continue;
        // Only a DRIVER key with a non-empty value counts.
        driver = driver || mayusculas(clave) == "DRIVER";
        // Braces keep a ";" of the value inside it (a "}" doubled); plain
        // values go bare, as some drivers do not take the braces off.
        if (valor.find_first_of(";{}") != std::string::npos || valor.front() == ' ') {
            std::string entre = "{";
            for (char c : valor)
                entre += c == '}' ? std::string("}}") : std::string(1, c);
            valor = entre + "}";
        }
        // Pairs are joined by ";", as in DRIVER=x;SERVER=y, in file order.
        cadena += (cadena.empty() ? "" : ";") + clave + "=" + valor;
    }
    if (!driver)
        throw OdbcError("El origen de datos " + fichero +
                        " no indica el controlador (DRIVER) en su sección [ODBC].");
    return cadena;
}

FuenteOdbc::FuenteOdbc(const std::string& conexion, const std::string& usuario,
                       const std::string& clave, const std::string& nombre)
    : origen_(nombre.empty() ? conexion : nombre) {
    static std::atomic<int> contador{0};
    // The counter gives each object its own connection name, so several sources can be open at
    // once without replacing one another in Qt's registry.
    nombre_ = "ledra_odbc_" + std::to_string(++contador);
    QSqlDatabase bd = QSqlDatabase::addDatabase("QODBC", QString::fromStdString(nombre_));
    if (!bd.isValid()) {
        // The failed registration is removed before throwing, so no unused connection name stays
        // registered.
        QSqlDatabase::removeDatabase(QString::fromStdString(nombre_));
        throw OdbcError("El controlador ODBC de Qt (paquete libqt6sql6-odbc) no está instalado.");
    }
    bd.setDatabaseName(QString::fromStdString(conexion));
    if (!usuario.empty())
        bd.setUserName(QString::fromStdString(usuario));
    if (!clave.empty())
        bd.setPassword(QString::fromStdString(clave));
    if (!bd.open()) {
        const std::string motivo = bd.lastError().text().toStdString();
        // The handle is released before removeDatabase, which expects no QSqlDatabase object still
        // holding the connection.
        bd = QSqlDatabase();
        QSqlDatabase::removeDatabase(QString::fromStdString(nombre_));
        throw OdbcError("No se pudo conectar con el origen de datos \"" + origen_ +
                        "\": " + motivo);
    }
}

FuenteOdbc::~FuenteOdbc() {
    {
        QSqlDatabase bd = QSqlDatabase::database(QString::fromStdString(nombre_), false);
        bd.close();
    }
    QSqlDatabase::removeDatabase(QString::fromStdString(nombre_));
}

std::vector<std::map<std::string, std::string>> FuenteOdbc::Leer(
    const std::string& tabla, const std::vector<std::string>& columnas) {
    QSqlDatabase bd = QSqlDatabase::database(QString::fromStdString(nombre_), false);
    QSqlQuery q(bd);
    // Forward-only: the rows are walked once, so the driver need not keep them for going back.
    q.setForwardOnly(true);
    if (!q.exec(QString::fromStdString("SELECT * FROM " + tabla)))
        throw OdbcError("No se puede leer la tabla " + tabla + " del origen de datos \"" + origen_ +
                        "\": " + q.lastError().text().toStdString());
    const QSqlRecord r = q.record();
    std::vector<std::string> nombres;
    for (int i = 0; i < r.count(); ++i)
        nombres.push_back(mayusculas(r.fieldName(i).toStdString()));
    std::string faltan;
    // Asked-for columns are matched ignoring case, and every missing one is gathered so the
    // message names them all together.
    for (const auto& c : columnas)
        if (std::find(nombres.begin(), nombres.end(), mayusculas(c)) == nombres.end())
            faltan += (faltan.empty() ? "" : ", ") + c;
    if (!faltan.empty())
        throw OdbcError("La tabla " + tabla + " no tiene " +
                        (faltan.find(',') == std::string::npos ? "la columna " : "las columnas ") +
                        faltan + ".");
    std::vector<std::map<std::string, std::string>> filas;
    while (q.next()) {
        std::map<std::string, std::string> f;
        for (int i = 0; i < r.count(); ++i)
            f[nombres[static_cast<std::size_t>(i)]] = texto(q.value(i));
        filas.push_back(std::move(f));
    }
    return filas;
}

}  // namespace ledra::readers
