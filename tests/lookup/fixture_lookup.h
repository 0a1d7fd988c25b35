/*
 * Builds one embedded database for the lookup tests, with the tables EMPRESAS, EJERCICIOS and
 * TIPODIARIO. Their rows are chosen so that codes share prefixes, differ only in case, or hold a
 * quote or a percent sign. Tests derive from BaseLookup and let SetUp create and fill the tables.
 * They take the lookup queries and the column format from the static helpers, so the same SQL text
 * reaches both the widget tests and the logic tests.
 */
#pragma once

#include "db_fixture.h"

namespace ledra::test {

// Companies, their years and journal types on an embedded database, as the
// lookups of the administrator see them.
//   EMPRESAS: 1 0001 Alfa Servicios, 2 0002 Beta Gestión, 3 0115 Epsilon,
//   4 0150 Gamma, 5 1015 Delta, 6 A1 alfa minúscula, 7 O'N Comillas,
//   8 5% Porcentaje.
class BaseLookup : public EmbeddedDb {
  protected:
    void SetUp() override {
        EmbeddedDb::SetUp();
        exec(
            {"CREATE TABLE EMPRESAS (IDEMPRESAS INTEGER NOT NULL PRIMARY KEY,"
             " CODIGO VARCHAR(4) NOT NULL, NOMBRE VARCHAR(64) NOT NULL,"
             " OBSERVACIONES VARCHAR(100), EJERCICIOACTIVO INTEGER)",
             "CREATE TABLE EJERCICIOS (IDEJERCICIOS INTEGER NOT NULL PRIMARY KEY,"
             " ID_EMPRESAS INTEGER NOT NULL, EJERCICIO VARCHAR(4) NOT NULL,"
             " NOMBRE VARCHAR(64) NOT NULL, RUTA VARCHAR(1024) NOT NULL)",
             "CREATE TABLE TIPODIARIO (IDTIPODIARIO_TDIA INTEGER NOT NULL PRIMARY KEY,"
             " CODIGO_TDIA VARCHAR(4), NOMBRE_TDIA VARCHAR(50),"
             " TIPODIARIO_TDIA SMALLINT DEFAULT 0 NOT NULL)"});
        // EJERCICIOACTIVO of companies 1 and 2 holds the EJERCICIOS ids 10 and 12. Among the
        // cities only Madrid and Sevilla repeat, and three companies have none. Of the journal
        // names, two start with "ge" in some case and a third holds "General" further in.
        exec({"INSERT INTO EMPRESAS VALUES (1, '0001', 'Alfa Servicios', 'Madrid', 10)",
              "INSERT INTO EMPRESAS VALUES (2, '0002', 'Beta Gestión', 'Sevilla', 12)",
              "INSERT INTO EMPRESAS VALUES (3, '0115', 'Epsilon', 'Madrid', NULL)",
              "INSERT INTO EMPRESAS VALUES (4, '0150', 'Gamma', 'Bilbao', NULL)",
              "INSERT INTO EMPRESAS VALUES (5, '1015', 'Delta', 'Sevilla', NULL)",
              "INSERT INTO EMPRESAS VALUES (6, 'A1', 'alfa minúscula', NULL, NULL)",
              "INSERT INTO EMPRESAS VALUES (7, 'O''N', 'Comillas', NULL, NULL)",
              "INSERT INTO EMPRESAS VALUES (8, '5%', 'Porcentaje', NULL, NULL)",
              "INSERT INTO EJERCICIOS VALUES (10, 1, '2023', 'Alfa 2023', '/d/a23.fdb')",
              "INSERT INTO EJERCICIOS VALUES (11, 1, '2024', 'Alfa 2024', '/d/a24.fdb')",
              "INSERT INTO EJERCICIOS VALUES (12, 2, '2024', 'Beta 2024', '/d/b24.fdb')",
              "INSERT INTO TIPODIARIO VALUES (1, 'GE', 'General', 0)",
              "INSERT INTO TIPODIARIO VALUES (2, 'GC', 'gestión cobros', 1)",
              "INSERT INTO TIPODIARIO VALUES (3, 'AP', 'Apertura', 0)",
              "INSERT INTO TIPODIARIO VALUES (4, 'CI', 'Cierre General', 0)"});
    }

    // The company lookup of the access windows.
    static std::vector<std::string> sqlEmpresas() {
        // SqlLookup::analizar reads the line split: the code column is the first one on the first
        // line, and the name column is the first one on the second line, here CODIGO and NOMBRE.
        return {"SELECT CODIGO,", "  NOMBRE, IDEMPRESAS, OBSERVACIONES", "FROM EMPRESAS",
                "ORDER BY CODIGO"};
    }
    // Each entry is field@width@title, and the lookup refuses a format with a single entry.
    static std::vector<std::string> formatoEmpresas() {
        return {"CODIGO@4@Código", "NOMBRE@50@Nombre"};
    }
    // The journal-type lookup of the import windows: the name comes first.
    static std::vector<std::string> sqlDiarios() {
        return {"SELECT NOMBRE_TDIA,", "  CODIGO_TDIA, IDTIPODIARIO_TDIA, TIPODIARIO_TDIA",
                "FROM TIPODIARIO"};
    }
};

}  // namespace ledra::test
