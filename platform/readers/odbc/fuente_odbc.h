#pragma once

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace ledra::readers {

// A connection that could not be made or a table that cannot be read; the
// message names the data source or the table (never the password).
class OdbcError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Tables of an ODBC data source read through Qt SQL's ODBC driver
// (unixODBC; FreeTDS for SQL Server). The data source is a DSN of the
// user's or the system's odbc.ini, given by its name alone (Qt's driver
// adds "DSN=" itself), or a connection string with "DRIVER=" or "SERVER="
// (see ConexionDeFicheroDsn for a file data source). User and password go
// into the connection only.
class FuenteOdbc {
  public:
    // Connects; throws OdbcError naming the data source and the driver's
    // reason. nombre is how messages name the data source (the connection
    // string itself when empty; give it when the string may hold a
    // password).
    FuenteOdbc(const std::string& conexion, const std::string& usuario, const std::string& clave,
               const std::string& nombre = {});
    ~FuenteOdbc();

    // The connection string of a file data source (a ".dsn" file: an
    // [ODBC] section of attributes, DRIVER among them). unixODBC does not
    // read file data sources through the wide-character calls Qt uses, so
    // the file is read here. Throws OdbcError naming the file.
    static std::string ConexionDeFicheroDsn(const std::string& fichero);
    FuenteOdbc(const FuenteOdbc&) = delete;
    FuenteOdbc& operator=(const FuenteOdbc&) = delete;

    // Every row of the table, each column by its upper-case name as text
    // (numbers with ".", dates yyyy-mm-dd, logicals "T"/"F", text without
    // trailing blanks). tabla is one of the program's own table names,
    // never outside input. Missing columns of those asked for throw
    // OdbcError naming them.
    std::vector<std::map<std::string, std::string>> Leer(const std::string& tabla,
                                                         const std::vector<std::string>& columnas);

  private:
    std::string nombre_;
    std::string origen_;
};

}  // namespace ledra::readers
