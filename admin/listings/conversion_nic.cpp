/*
 * Converts an accounting database to the new chart of accounts, taking the template database as
 * the source, inside the destination's single transaction. Ejecutar runs the steps in order. First
 * it replaces the ledger accounts with the template's. Then it renames the auxiliary accounts
 * under each ledger account whose conversion code differs, recording every visited account in
 * CONVERSIONCTASAUX and moving its code in the other tables. Next it maps the fixed-asset accounts
 * through those records. Last, if TraspasarBalances is set, it copies the balance-sheet and P&L
 * structures. Progress goes to AvanceProceso. A cancel throws Cancelada, and Ejecutar rolls back
 * and returns nullopt; any other error rolls back and is rethrown.
 */
#include "admin/listings/conversion_nic.h"

#include <functional>
#include <stdexcept>
#include <vector>

#include "admin/data/conexion_contabilidad.h"
#include "components/avance_proceso.h"
#include "components/interaccion.h"
#include "platform/db/error.h"
#include "platform/db/statement.h"

namespace ledra {

namespace {

// The user stopped the conversion from the progress window.
struct Cancelada {};

// Every column that stores an auxiliary account's code; the bank columns
// only for cash and bank accounts (codes beginning with "57").
struct ColumnaCuenta {
    const char* tabla;
    const char* columna;
    bool soloTesoreria;
};
// ModificarCuentas rewrites each of these columns. Entries marked soloTesoreria are skipped unless
// the old code starts with "57".
constexpr ColumnaCuenta kColumnasCuenta[] = {
    {"DIARIO", "CUENTA_DIA", false},
    {"LIBROIVA", "CONTRAPARTIDA_LIVA", false},
    {"LIBROIVA", "CUENTARETENCION_LIVA", false},
    {"BASESLIBROIVA", "CUENTAIVABASE_BIVA", false},
    {"BASESLIBROIVA", "CUENTARECARGO_BIVA", false},
    {"BASESLIBROIVA", "CONTRAPARTIDA_BIVA", false},
    {"BASESLIBROIVA", "CUENTAIVACEE_BIVA", false},
    {"CARTERA", "CUENTA_CAR", false},
    {"VTOSCARTERA", "CUENTABANCO_VTO", true},
    {"PAGARES", "CUENTA_PAG", false},
    {"PAGARES", "CUENTABANCO_PAG", true},
    {"PRESUPUESTOS", "CUENTA_PRESU", false},
    {"RETENCIONESIRPF", "CUENTA_IRPF", false},
    {"SUPLIDOSGASTOSADUANA", "CUENTASUPLIDOS_SUP", false},
    {"SUPLIDOSGASTOSADUANA", "CUENTASGASTOS_SUP", false},
    {"TABLAIVA", "CONTRAPARTIDA_IVA", false},
};

// The passes over the ledger accounts whose conversion code differs from
// their own code: which codes and in which order. Compared as texts.
struct Pasada {
    const char* condicion;
    const char* orden;
};
// The passes run in this order, and each reads its ledger accounts in the order given. Because the
// comparisons are on text, "4700" is at least "47" and below "500", while "460" falls in the range
// from "400" up to "47". Codes from "115" up to "200", other than "118", are in no pass.
constexpr Pasada kPasadas[] = {
    {"CODIGO_MAY < \"115\"", "ORDER BY CODIGO_MAY DESC"},
    {"CODIGO_MAY = \"118\"", ""},
    {"CODIGO_MAY >= \"200\" AND CODIGO_MAY < \"400\"", "ORDER BY CODIGO_MAY"},
    {"CODIGO_MAY >= \"400\" AND CODIGO_MAY < \"47\"", "ORDER BY CODIGOCONVERSION_MAY DESC"},
    {"CODIGO_MAY >= \"47\" AND CODIGO_MAY < \"500\"", "ORDER BY CODIGOCONVERSION_MAY"},
    {"CODIGO_MAY >= \"500\" AND CODIGO_MAY < \"600\"", "ORDER BY CODIGO_MAY DESC"},
    {"CODIGO_MAY >= \"600\"", "ORDER BY CODIGO_MAY"},
};

// compare clamps the length, so a string shorter than the prefix compares unequal and gives false.
bool empiezaPor(const std::string& s, const std::string& prefijo) {
    return s.compare(0, prefijo.size(), prefijo) == 0;
}

}  // namespace

// Replaces the prefix anterior of codigo with nuevo and keeps the code's length. With equal
// lengths: "4300001", "430", "431" gives "4310001". With a new prefix longer by 2, two leading
// zeros of the rest are dropped; longer by any other amount, one zero is dropped. For example,
// "4300001", "430", "4301" gives "4301001". A shorter prefix is padded with up to three zeros:
// "2810005", "2810", "281" gives "2810005". nullopt means the zeros to drop are missing or the
// length cannot be kept.
std::optional<std::string> DevolverNuevoCodigo(const std::string& codigo,
                                               const std::string& anterior,
                                               const std::string& nuevo) {
    const std::size_t n = codigo.size(), lo = anterior.size(), ln = nuevo.size();
    // The prefix is taken as anterior's length without checking it; the caller only passes codes
    // that start with anterior.
    std::string resto = codigo.size() > lo ? codigo.substr(lo) : std::string();
    if (ln == lo)
        return nuevo + resto;
    if (ln > lo) {
        std::size_t quitar = ln - lo == 2 ? 2 : 1;
        if (resto.size() < quitar || resto.compare(0, quitar, std::string(quitar, '0')) != 0)
            return std::nullopt;
        return nuevo + resto.substr(quitar);
    }
    std::string prefijo = nuevo;
    for (int i = 0; i < 3 && prefijo.size() + resto.size() < n; ++i)
        prefijo += '0';
    if (prefijo.size() + resto.size() != n)
        return std::nullopt;
    return prefijo + resto;
}

ConversionPlanNIC::ConversionPlanNIC(ConexionContabilidad& destino, ConexionContabilidad& plantilla,
                                     AvanceProceso& avance, Interaccion& ui)
    : destino_(destino), plantilla_(plantilla), avance_(avance), ui_(ui) {}

// Cancelada is caught only in Ejecutar, so a cancel unwinds out of whichever step is running.
void ConversionPlanNIC::comprobarCancelado() const {
    if (avance_.cancelado())
        throw Cancelada{};
}

std::optional<ResultadoConversionNIC> ConversionPlanNIC::Ejecutar() {
    // Counters start from zero on each run.
    resultado_ = {};
    auto& tr = destino_.Transaccion();
    // Work of others left in the transaction is not ours to undo or keep.
    if (tr.active())
        tr.commit();
    // If the rollback itself fails, its error replaces the one being handled, and both messages
    // are kept.
    auto deshacer = [&](const std::string& motivo) {
        try {
            if (tr.active())
                tr.rollback();
        } catch (const std::exception& e) {
            throw std::runtime_error(motivo +
                                     "\nNo se ha podido deshacer la conversión: " + e.what());
        }
    };
    // paso names the step in progress for the error message, including a failing commit.
    const char* paso = "Actualización del Mayor";
    try {
        actualizarMayor();
        paso = "Actualización de las Cuentas Auxiliares";
        actualizarAuxiliares();
        paso = "Conversión de las Cuentas de Inmovilizado";
        convertirInmovilizado();
        paso = "Traspaso de los Balances de Situación y P. y G.";
        if (TraspasarBalances)
            traspasarBalances();
        paso = "Confirmación de la conversión";
        tr.commit();
    } catch (const Cancelada&) {
        deshacer("Conversión cancelada");
        avance_.terminar();
        return std::nullopt;
    } catch (const db::Error& e) {
        // When the rollback succeeds, the original db::Error is rethrown unchanged; the message
        // built here is used only if the rollback fails.
        deshacer(std::string("Error en la conversión al nuevo P.G.C. (") + paso + "): " + e.what());
        throw;
    } catch (const std::exception& e) {
        std::string motivo =
            std::string("Error en la conversión al nuevo P.G.C. (") + paso + "): " + e.what();
        // Any other exception is rethrown as runtime_error with the step prefixed.
        deshacer(motivo);
        throw std::runtime_error(motivo);
    }
    avance_.terminar();
    return resultado_;
}

// Deletes every ledger account of the destination and inserts each template row in code order. A
// total of 0 tells the progress the count is unknown. An empty template throws, which rolls back
// the delete. A cancel is checked only after the whole copy.
void ConversionPlanNIC::actualizarMayor() {
    auto& bd = destino_.BD();
    auto& tr = destino_.Transaccion();
    // The keys continue from the generator: setting a generator is not
    // undone by a rollback, and the conversion must be undone whole.
    db::executeSql(bd, tr, "DELETE FROM CUENTASMAYOR");
    db::Statement leer(plantilla_.BD(), plantilla_.Transaccion(),
                       "SELECT CODIGO_MAY, NOMBRE_MAY, CODIGOCONVERSION_MAY FROM CUENTASMAYOR "
                       "ORDER BY CODIGO_MAY");
    db::Statement insertar(bd, tr,
                           "INSERT INTO CUENTASMAYOR (CODIGO_MAY, NOMBRE_MAY, "
                           "CODIGOCONVERSION_MAY) VALUES (:CODIGO, :NOMBRE, :CONVERSION)");
    avance_.iniciar("Actualizando el Mayor", 0);
    leer.openCursor();
    while (leer.fetch()) {
        insertar.setParam("CODIGO", leer.value("CODIGO_MAY"));
        insertar.setParam("NOMBRE", leer.value("NOMBRE_MAY"));
        insertar.setParam("CONVERSION", leer.value("CODIGOCONVERSION_MAY"));
        insertar.execute();
        ++resultado_.CuentasMayor;
        avance_.paso();
    }
    if (resultado_.CuentasMayor == 0)
        throw std::runtime_error("La plantilla " + plantilla_.Ubicacion() +
                                 " no tiene cuentas del Mayor");
    comprobarCancelado();
}

// hayDiario is counted once, before any account changes. It decides whether renames also rewrite
// other tables and whether the sums are recomputed at the end.
void ConversionPlanNIC::actualizarAuxiliares() {
    auto& bd = destino_.BD();
    auto& tr = destino_.Transaccion();
    db::Statement contar(bd, tr, "SELECT COUNT(*) AS CONTADOR FROM DIARIO");
    contar.openCursor();
    contar.fetch();
    const bool hayDiario = contar.value("CONTADOR").asInt() > 0;
    contar.closeCursor();

    avance_.iniciar("Actualizando las Cuentas Auxiliares", 0);
    for (const Pasada& p : kPasadas) {
        struct Mayor {
            std::string codigo, conversion;
        };
        std::vector<Mayor> mayores;
        // Each pass takes the ledger accounts with a non-empty conversion code that differs from
        // their own code.
        db::Statement leer(bd, tr,
                           std::string("SELECT CODIGO_MAY, CODIGOCONVERSION_MAY FROM CUENTASMAYOR "
                                       "WHERE CODIGOCONVERSION_MAY <> \"\" AND CODIGO_MAY <> "
                                       "CODIGOCONVERSION_MAY AND ") +
                               p.condicion + " " + p.orden);
        leer.openCursor();
        // All rows are read before any account changes, so no update runs while this cursor is
        // open.
        while (leer.fetch())
            mayores.push_back({leer.value(0u).asString(), leer.value(1u).asString()});
        for (const Mayor& m : mayores) {
            struct Auxiliar {
                int id;
                std::string codigo, nombre;
            };
            std::vector<Auxiliar> auxiliares;
            db::Statement aux(bd, tr,
                              "SELECT IDCUENTASAUXILIARES_CTA, CODIGO_CTA, NOMBRE_CTA "
                              "FROM CUENTASAUXILIARES WHERE CODIGO_CTA STARTING WITH :PREFIJO");
            // A prefix match: conversion code "430" selects both "4300001" and "4301". The list is
            // read before the renames in this pass.
            aux.setParam("PREFIJO", db::Value(m.conversion));
            aux.openCursor();
            while (aux.fetch())
                auxiliares.push_back({static_cast<int>(aux.value(0u).asInt()),
                                      aux.value(1u).asString(), aux.value(2u).asString()});
            for (const Auxiliar& a : auxiliares) {
                convertirCuenta(a.id, a.codigo, a.nombre, m.conversion, m.codigo, hayDiario);
                // A cancel is checked after each account, so stopping mid-pass rolls back every
                // rename before it.
                avance_.paso();
                comprobarCancelado();
            }
        }
    }
    // A renamed account keeps its sums, and the journal triggers then add
    // its lines again under the new code; a merged account's lines lost
    // theirs with it. The sums are computed again from the journal.
    if (hayDiario && resultado_.CuentasRenombradas > 0)
        db::executeSql(bd, tr, "EXECUTE PROCEDURE PRRECALCULARSALDOSCTAS");
}

// Renames one auxiliary account. Every visited account first gets a CONVERSIONCTASAUX row with its
// old code and name, whether or not it changes; convertirInmovilizado reads these rows.
void ConversionPlanNIC::convertirCuenta(int id, const std::string& codigo,
                                        const std::string& nombre, const std::string& anterior,
                                        const std::string& nuevo, bool hayDiario) {
    auto& bd = destino_.BD();
    auto& tr = destino_.Transaccion();
    std::optional<std::string> nuevoCodigo = DevolverNuevoCodigo(codigo, anterior, nuevo);
    if (!nuevoCodigo)
        nuevoCodigo = ui_.AvisoCuenta(codigo);
    db::Statement conversion(bd, tr,
                             "INSERT INTO CONVERSIONCTASAUX (ID_CUENTASAUXILIARES_CONV, "
                             "CODIGO_CONV, NOMBRE_CONV) VALUES (:ID, :CODIGO, :NOMBRE)");
    conversion.setParam("ID", db::Value(static_cast<std::int64_t>(id)));
    conversion.setParam("CODIGO", db::Value(codigo));
    conversion.setParam("NOMBRE", db::Value(nombre));
    conversion.execute();
    ++resultado_.CuentasVisitadas;
    if (!nuevoCodigo || nuevoCodigo->empty() || *nuevoCodigo == codigo)
        return;
    // An account that already has the new code merges with this one.
    db::Statement borrar(bd, tr,
                         "DELETE FROM CUENTASAUXILIARES WHERE CODIGO_CTA = :CODIGO "
                         "AND IDCUENTASAUXILIARES_CTA <> :ID");
    borrar.setParam("CODIGO", db::Value(*nuevoCodigo));
    borrar.setParam("ID", db::Value(static_cast<std::int64_t>(id)));
    borrar.execute();
    // The number of rows deleted is added to the merged count. The delete must come before the
    // rename so the code is not held twice.
    resultado_.CuentasFusionadas += static_cast<int>(borrar.affectedRows());
    db::Statement renombrar(bd, tr,
                            "UPDATE CUENTASAUXILIARES SET CODIGO_CTA = :CODIGO "
                            "WHERE IDCUENTASAUXILIARES_CTA = :ID");
    renombrar.setParam("CODIGO", db::Value(*nuevoCodigo));
    renombrar.setParam("ID", db::Value(static_cast<std::int64_t>(id)));
    renombrar.execute();
    ++resultado_.CuentasRenombradas;
    // Depends only on whether DIARIO has rows, yet it also rewrites the other tables in
    // kColumnasCuenta.
    if (hayDiario)
        ModificarCuentas(codigo, *nuevoCodigo);
}

// Does nothing on empty or equal codes. Otherwise it replaces exact matches of the old code in
// each column. For example, "5720001" also updates the bank columns; "4300001" does not.
void ConversionPlanNIC::ModificarCuentas(const std::string& anterior, const std::string& nuevo) {
    if (anterior.empty() || nuevo.empty() || anterior == nuevo)
        return;
    for (const ColumnaCuenta& c : kColumnasCuenta) {
        if (c.soloTesoreria && !empiezaPor(anterior, "57"))
            continue;
        db::Statement s(destino_.BD(), destino_.Transaccion(),
                        std::string("UPDATE ") + c.tabla + " SET " + c.columna +
                            " = :NUEVA WHERE " + c.columna + " = :ANTERIOR");
        s.setParam("NUEVA", db::Value(nuevo));
        s.setParam("ANTERIOR", db::Value(anterior));
        s.execute();
    }
}

// Rewrites all three account columns of every fixed asset. Each non-empty code is looked up in
// CONVERSIONCTASAUX by old code and replaced by the current code of the account in its latest row.
// For example, a row (account 7, "2810001") with account 7 now "2811001" turns "2810001" into
// "2811001". Codes with no row, and empty codes, are written back unchanged.
void ConversionPlanNIC::convertirInmovilizado() {
    auto& bd = destino_.BD();
    auto& tr = destino_.Transaccion();
    struct Activo {
        int id;
        std::string cuentas[3];
    };
    std::vector<Activo> activos;
    db::Statement leer(bd, tr,
                       "SELECT IDINMOVILIZADO_INM, CUENTAINMOVILIZADO_INM, "
                       "CUENTAAMORTIZACION_INM, CUENTADOTACION_INM FROM INMOVILIZADO");
    leer.openCursor();
    while (leer.fetch())
        activos.push_back(
            {static_cast<int>(leer.value(0u).asInt()),
             {leer.value(1u).asString(), leer.value(2u).asString(), leer.value(3u).asString()}});
    // The code now held by the account that had the old code (its latest
    // conversion row); none when the code was not converted.
    db::Statement actual(bd, tr,
                         "SELECT FIRST 1 C.CODIGO_CTA FROM CONVERSIONCTASAUX V "
                         "JOIN CUENTASAUXILIARES C "
                         "ON C.IDCUENTASAUXILIARES_CTA = V.ID_CUENTASAUXILIARES_CONV "
                         "WHERE V.CODIGO_CONV = :CODIGO ORDER BY V.IDCONVERSIONCTASAUX_CONV DESC");
    db::Statement actualizar(bd, tr,
                             "UPDATE INMOVILIZADO SET CUENTAINMOVILIZADO_INM = :C0, "
                             "CUENTAAMORTIZACION_INM = :C1, CUENTADOTACION_INM = :C2 "
                             "WHERE IDINMOVILIZADO_INM = :ID");
    // The total is the number of assets, so this bar has a known end.
    avance_.iniciar("\t\nConvirtiendo Cuentas de Inmovilizado", static_cast<int>(activos.size()));
    for (const Activo& a : activos) {
        for (int i = 0; i < 3; ++i) {
            std::string codigo = a.cuentas[i];
            if (!codigo.empty()) {
                actual.setParam("CODIGO", db::Value(codigo));
                actual.openCursor();
                if (actual.fetch())
                    codigo = actual.value(0u).asString();
                actual.closeCursor();
            }
            // The parameter names :C0 to :C2 follow the column order of the UPDATE.
            actualizar.setParam(("C" + std::to_string(i)).c_str(), db::Value(codigo));
        }
        actualizar.setParam("ID", db::Value(static_cast<std::int64_t>(a.id)));
        actualizar.execute();
        ++resultado_.Inmovilizado;
        avance_.paso();
        comprobarCancelado();
    }
}

// For each kind "S" and "P", copies from the template the types of that kind, then each type's
// lines, then each line's accounts. Each copied row gets a new key from the destination's
// generator, and its parent column points to the new key of its copied parent.
void ConversionPlanNIC::traspasarBalances() {
    auto& bd = destino_.BD();
    auto& tr = destino_.Transaccion();
    auto& pbd = plantilla_.BD();
    auto& ptr = plantilla_.Transaccion();
    struct Nivel {
        const char* tipo;
        const char* tablaLineas;
        const char* claveLinea;
        const char* tipoLinea;
        const char* generadorLinea;
        const char* columnasLinea;
        const char* tablaCuentas;
        const char* claveCuenta;
        const char* lineaCuenta;
        const char* generadorCuenta;
        const char* columnasCuenta;
    };
    const Nivel niveles[] = {
        {"S", "BALANCESNIC", "IDBALANCESNIC_BAL", "ID_TIPOSBALANCESNIC_BAL", "GENIDBALANCESNIC",
         "ACTIVO_PASIVO_BAL, TITULO_BAL, SUBTITULO_BAL, GRUPO_BAL, SUBGRUPO_BAL, NOMBRE_BAL, "
         "PREFIJOSCUENTAS_BAL, FORMULA_BAL, ORDEN_BAL, ORDENROMAN_BAL",
         "CUENTASBALANCESNIC", "IDCUENTASBALANCESNIC_CBA", "ID_BALANCESNIC_CBA",
         "GENIDCUENTASBALANCESNIC", "CUENTABALANCENIC_CBA, MANUALAUTO_CBA, SIGNOCUENTA_CBA"},
        {"P", "BALANCEPYGNIC", "IDBALANCEPYGNIC_PYG", "ID_TIPOSBALANCESNIC_PYG",
         "GENIDBALANCEPYGNIC",
         "LETRA_PYG, TITULO_PYG, SUBTITULO_PYG, GRUPO_PYG, SUBGRUPO_PYG, NOMBRE_PYG, "
         "PREFIJOSCUENTAS_PYG, FORMULA_PYG, NIVEL_PYG",
         "CUENTASPYGNIC", "IDCUENTASPYGNIC_CPG", "ID_BALANCEPYGNIC_CPG", "GENIDCUENTASPYGNIC",
         "CUENTAPERDIDANIC_CPG, ACTIVO_PASIVO_CPG, MANUALAUTO_CPG, SIGNOCUENTA_CPG"},
    };
    // Copies the rows of tabla selected by donde (one parameter, PADRE)
    // under the new parent key, each with a key of its generator; calls
    // despues(old key, new key) after each row.
    auto copiar = [&](const std::string& tabla, const std::string& clave, const std::string& padre,
                      const std::string& generador, const std::string& columnas,
                      const std::string& donde, const db::Value& valorDonde,
                      std::int64_t nuevoPadre,
                      const std::function<void(const db::Value&, std::int64_t)>& despues) {
        // Reads from the template; the key is the first column, and the rows are fully read before
        // any insert.
        db::Statement leer(pbd, ptr,
                           "SELECT " + clave + ", " + columnas + " FROM " + tabla + " WHERE " +
                               donde + " ORDER BY " + clave);
        leer.setParam("PADRE", valorDonde);
        std::vector<std::vector<db::Value>> filas;
        leer.openCursor();
        while (leer.fetch()) {
            std::vector<db::Value> fila;
            for (unsigned i = 0; i < leer.outputs().size(); ++i)
                fila.push_back(leer.value(i));
            filas.push_back(std::move(fila));
        }
        // Builds the insert: :K for the key, :P for the parent when there is one, and :V0, :V1, …
        // for the columns. For example, the types with "CODIGO_TIPB, NOMBRE_TIPB" would give
        // "(IDTIPOSBALANCESNIC_TIPB, CODIGO_TIPB, NOMBRE_TIPB) VALUES (:K, :V0, :V1)".
        std::string marcas = ":K";
        std::string lista = clave;
        if (!padre.empty()) {
            lista += ", " + padre;
            marcas += ", :P";
        }
        std::vector<std::string> nombres;
        {
            std::string c = columnas;
            std::size_t desde = 0;
            // Splits columnas on commas and strips only leading spaces from each name.
            for (auto p = c.find(',');; p = c.find(',', desde)) {
                std::string n =
                    c.substr(desde, p == std::string::npos ? std::string::npos : p - desde);
                n.erase(0, n.find_first_not_of(' '));
                nombres.push_back(n);
                if (p == std::string::npos)
                    break;
                desde = p + 1;
            }
        }
        for (std::size_t i = 0; i < nombres.size(); ++i) {
            lista += ", " + nombres[i];
            marcas += ", :V" + std::to_string(i);
        }
        db::Statement insertar(bd, tr,
                               "INSERT INTO " + tabla + " (" + lista + ") VALUES (" + marcas + ")");
        for (const auto& fila : filas) {
            std::int64_t k = db::generatorValue(bd, tr, generador);
            insertar.setParam("K", db::Value(k));
            if (!padre.empty())
                insertar.setParam("P", db::Value(nuevoPadre));
            for (std::size_t i = 0; i < nombres.size(); ++i)
                insertar.setParam("V" + std::to_string(i), fila[i + 1]);
            insertar.execute();
            avance_.paso();
            if (despues)
                despues(fila[0], k);
        }
    };
    avance_.iniciar("Actualizando los Balances de Situación y P. y G.", 0);
    for (const Nivel& n : niveles) {
        // The types have no parent column, so nuevoPadre 0 is not used. TiposBalances counts each
        // type copied.
        copiar("TIPOSBALANCESNIC", "IDTIPOSBALANCESNIC_TIPB", "", "GENIDTIPOSBALANCESNIC",
               "CODIGO_TIPB, NOMBRE_TIPB, TIPO_TIPB, BALANCEOFICIALSN_TIPB, "
               "BALANCEABREVIADOSN_TIPB",
               "TIPO_TIPB = :PADRE", db::Value(n.tipo), 0,
               [&](const db::Value& tipoViejo, std::int64_t tipoNuevo) {
                   ++resultado_.TiposBalances;
                   copiar(n.tablaLineas, n.claveLinea, n.tipoLinea, n.generadorLinea,
                          n.columnasLinea, std::string(n.tipoLinea) + " = :PADRE", tipoViejo,
                          tipoNuevo, [&](const db::Value& lineaVieja, std::int64_t lineaNueva) {
                              copiar(n.tablaCuentas, n.claveCuenta, n.lineaCuenta,
                                     n.generadorCuenta, n.columnasCuenta,
                                     std::string(n.lineaCuenta) + " = :PADRE", lineaVieja,
                                     lineaNueva, {});
                          });
               });
        // A cancel is checked once per kind, after its whole tree is copied.
        comprobarCancelado();
    }
}

}  // namespace ledra
