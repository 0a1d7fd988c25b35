/*
 * Writes ContaPlus-style test sources, a subaccount table and a journal table in dBASE layout, and
 * generates a company whose contents are random but fixed by the seed. GenerarCompania builds the
 * accounts and journal lines. While doing so it sums, per account, the debit and credit each line
 * moves, kept apart for the opening entry, the ordinary entries plus regularisation, and the
 * closing entry, so a test can check an import against them. EscribirSubCta and EscribirDiario
 * turn CuentaCP and LineaCP values into dbf_prueba::Tabla records and write them through
 * dbf_prueba::escribir.
 */
#include "fuente_contaplus.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

#include "tests/readers/dbf_escritor.h"

namespace ledra::test {

namespace {

// Right-aligns v in a field of longitud characters with decimales decimals, the way dBASE numeric
// columns hold their text; for example num(5, 6, 0) gives five blanks followed by 5.
std::string num(double v, int longitud, int decimales) {
    char b[64];
    std::snprintf(b, sizeof b, "%*.*f", longitud, decimales, v);
    return b;
}

// Halves away from zero, as the program that wrote the source rounds.
double r2(double v) {
    // The 1e-7 nudge away from zero makes exact halves round outward: 0.125 gives 12.5 plus the
    // nudge, rounds to 13 and returns 0.13, while -0.125 returns -0.13; 0.004 gives 0.4 and
    // returns 0.
    const double x = v * 100.0;
    return std::round(x + (x >= 0 ? 1e-7 : -1e-7)) / 100.0;
}

}  // namespace

void EscribirSubCta(const std::filesystem::path& p, const std::vector<CuentaCP>& cuentas) {
    dbf_prueba::Tabla t;
    t.idioma = 0x02;  // ContaPlus writes code page 850
    t.campos = {{"COD", 'C', 12},       {"TITULO", 'C', 40},    {"NIF", 'C', 15},
                {"DOMICILIO", 'C', 35}, {"POBLACION", 'C', 25}, {"PROVINCIA", 'C', 20},
                {"CODPOSTAL", 'C', 5}};
    // Each account's seven texts go in the same order as the columns above, and every record is
    // written as not deleted.
    for (const auto& c : cuentas) {
        std::vector<std::string> v = {c.cod,       c.titulo,    c.nif,      c.domicilio,
                                      c.poblacion, c.provincia, c.codpostal};
        // UTF-8 test texts to code page 850 for the few letters used.
        for (auto& s : v) {
            // A two-byte UTF-8 ñ, º or Ñ becomes one byte and i skips its second byte; every other
            // byte is copied unchanged, so any other non-ASCII letter would stay in UTF-8.
            std::string o;
            for (std::size_t i = 0; i < s.size(); ++i) {
                if (s.compare(i, 2, "ñ") == 0) {
                    o.push_back('\xA4');
                    ++i;
                } else if (s.compare(i, 2, "º") == 0) {
                    o.push_back('\xA7');
                    ++i;
                } else if (s.compare(i, 2, "Ñ") == 0) {
                    o.push_back('\xA5');
                    ++i;
                } else {
                    o.push_back(s[i]);
                }
            }
            s = o;
        }
        t.registros.push_back({false, v});
    }
    dbf_prueba::escribir(p, dbf_prueba::bytes(t));
}

void EscribirDiario(const std::filesystem::path& p, const std::vector<LineaCP>& lineas,
                    const std::vector<std::string>& columnasFuera) {
    dbf_prueba::Tabla t;
    t.idioma = 0x02;
    // The full layout, in the same order as the values built for each line below.
    const std::vector<dbf_prueba::Campo> todos = {
        {"ASIEN", 'N', 6},        {"FECHA", 'D', 8},         {"SUBCTA", 'C', 12},
        {"CONTRA", 'C', 12},      {"CONCEPTO", 'C', 25},     {"DOCUMENTO", 'C', 10},
        {"EURODEBE", 'N', 16, 2}, {"EUROHABER", 'N', 16, 2}, {"BASEEURO", 'N', 16, 2},
        {"IVA", 'N', 5, 2},       {"RECEQUIV", 'N', 5, 2},   {"SERIE", 'C', 1},
        {"FACTURA", 'N', 8},      {"NOCONV", 'L', 1}};
    // usados keeps the indices of the kept columns so each row picks its values in the same order
    // as t.campos; leaving out CONTRA, for example, keeps indices 0, 1, 2, 4 and onward and drops
    // l.contra from every row.
    std::vector<int> usados;
    for (std::size_t i = 0; i < todos.size(); ++i)
        if (std::find(columnasFuera.begin(), columnasFuera.end(), todos[i].nombre) ==
            columnasFuera.end()) {
            t.campos.push_back(todos[i]);
            usados.push_back(static_cast<int>(i));
        }
    for (const auto& l : lineas) {
        // The debit is printed with three decimals and its first character dropped, so a debit of
        // 0.004 keeps its third decimal instead of rounding to 0.00; the invoice number is
        // right-aligned in 8 characters, or left as 8 blanks when empty.
        const std::vector<std::string> v = {
            num(l.asien, 6, 0),
            l.fecha,
            l.subcta,
            l.contra,
            l.concepto,
            l.documento,
            num(l.debe, 16, 3).substr(1),  // 0,004 stays
            num(l.haber, 16, 2),
            num(l.base, 16, 2),
            num(l.iva, 5, 2),
            num(l.recequiv, 5, 2),
            l.serie,
            l.factura.empty() ? std::string(8, ' ')
                              : std::string(8 - l.factura.size(), ' ') + l.factura,
            l.noconv ? "T" : "F"};
        std::vector<std::string> fila;
        for (int i : usados)
            fila.push_back(v[static_cast<std::size_t>(i)]);
        // Deleted lines are still written, with the record's deletion mark set.
        t.registros.push_back({l.borrado, fila});
    }
    dbf_prueba::escribir(p, dbf_prueba::bytes(t));
}

CompaniaCP GenerarCompania(int asientos, unsigned semilla) {
    CompaniaCP c;
    // The same seed always gives the same company, because every random choice below comes from
    // this generator.
    std::mt19937 rng(semilla);
    auto entre = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
    const int clientes = 40, proveedores = 25;
    // Customer codes are 43 plus six digits, for example 43000007; their titles and town contain
    // º, Ñ and ñ, so the subaccount table exercises the code-page conversion.
    for (int i = 1; i <= clientes; ++i) {
        char cod[24];
        std::snprintf(cod, sizeof cod, "43%06d", i);
        c.cuentas.push_back({cod, "CLIENTE Nº " + std::to_string(i) + " PEÑA",
                             "B" + std::to_string(10000000 + i), "CALLE " + std::to_string(i),
                             "LOGROÑO", "LA RIOJA", "26001"});
    }
    for (int i = 1; i <= proveedores; ++i) {
        char cod[24];
        std::snprintf(cod, sizeof cod, "40%06d", i);
        // Every fifth supplier (i % 5 == 0) gets a blank NIF.
        c.cuentas.push_back({cod, "PROVEEDOR " + std::to_string(i),
                             i % 5 ? "A" + std::to_string(20000000 + i) : "",
                             "AVDA " + std::to_string(i), "MADRID", "MADRID", "28001"});
    }
    for (const char* cod : {"10000000", "12900000", "47200021", "47200010", "47700021", "47700010",
                            "57200000", "60000000", "62900000", "70000000"})
        c.cuentas.push_back({cod, std::string("CUENTA ") + cod, "", "", "", "", ""});

    auto mover = [&](const LineaCP& l, std::map<std::string, std::pair<double, double>>& m) {
        // Deleted rows and rows whose two sides both round to zero, such as the 0.004 payment row,
        // move nothing; the rest add their amounts rounded to cents.
        if (l.borrado || (r2(l.debe) == 0 && r2(l.haber) == 0))
            return;
        m[l.subcta].first += r2(l.debe);
        m[l.subcta].second += r2(l.haber);
    };
    // The line is always appended, but it is summed only when a map is given; it is taken by value
    // so callers can keep changing their own l between calls.
    auto add = [&](LineaCP l, std::map<std::string, std::pair<double, double>>* m) {
        if (m)
            mover(l, *m);
        c.lineas.push_back(std::move(l));
    };

    // Opening entry.
    LineaCP a;
    a.asien = 1;
    a.fecha = "20260101";
    a.concepto = "APERTURA";
    a.subcta = "57200000";
    a.debe = 25000;
    // The opening entry, number 1, is summed into apertura only, not into movimientos.
    add(a, &c.apertura);
    a.subcta = "10000000";
    a.debe = 0;
    a.haber = 25000;
    add(a, &c.apertura);

    int numero = 1;
    int factura = 0;
    // Generated entries take numbers 2 to asientos + 1, one after the other.
    for (int n = 0; n < asientos; ++n) {
        ++numero;
        // Spreads the entries over the twelve months: with asientos = 24, n = 0 gives month 1 and
        // n = 23 gives 1 + 276 / 24 = 12.
        const int mes = 1 + n * 12 / std::max(1, asientos);
        char f[24];
        // Days stop at 28 so the date is valid in every month.
        std::snprintf(f, sizeof f, "2026%02d%02d", mes, entre(1, 28));
        // Values 0–3 make a sale, 4–6 a purchase and 7–9 a payment.
        const int tipo = entre(0, 9);
        LineaCP l;
        l.asien = numero;
        l.fecha = f;
        if (tipo < 4) {  // sale
            char cli[24];
            std::snprintf(cli, sizeof cli, "43%06d", entre(1, clientes));
            const double base = entre(100, 500000) / 100.0;
            const bool reducido = entre(0, 3) == 0;
            const double pct = reducido ? 10 : 21;
            const double cuota = r2(base * pct / 100);
            ++factura;
            l.concepto = "N/FRA " + std::to_string(factura);
            l.documento = "A" + std::to_string(factura);
            l.serie = "A";
            l.factura = std::to_string(factura);
            l.subcta = cli;
            l.contra = "70000000";
            // A base of 100.00 at 21% gives a quota of 21.00, so the customer is debited 121.00,
            // the sales account is credited 100.00 and the VAT account 21.00.
            l.debe = r2(base + cuota);
            add(l, &c.movimientos);
            l.subcta = "70000000";
            l.contra = cli;
            l.debe = 0;
            l.haber = base;
            add(l, &c.movimientos);
            // Only the VAT line carries the base and the percentage; its debit is still 0 from the
            // line before.
            l.subcta = reducido ? "47700010" : "47700021";
            l.contra = cli;
            l.haber = cuota;
            l.base = base;
            l.iva = pct;
            // About one sale in twenty has a VAT line with no VAT-book record: it is counted in
            // lineasIvaNoConv and gets no entry in basesPorAsiento.
            l.noconv = entre(0, 19) == 0;
            (l.noconv ? c.lineasIvaNoConv : c.lineasIva)++;
            if (!l.noconv)
                c.basesPorAsiento[numero].push_back({base, cuota});
            add(l, &c.movimientos);
        } else if (tipo < 7) {  // purchase
            char pro[24];
            std::snprintf(pro, sizeof pro, "40%06d", entre(1, proveedores));
            const double base = entre(100, 300000) / 100.0;
            const double cuota = r2(base * 21 / 100);
            l.concepto = "S/FRA";
            l.documento = "P-" + std::to_string(n);
            l.factura = std::to_string(n);
            l.subcta = "60000000";
            l.contra = pro;
            l.debe = base;
            add(l, &c.movimientos);
            l.subcta = "47200021";
            l.contra = pro;
            l.debe = cuota;
            l.base = base;
            l.iva = 21;
            ++c.lineasIva;
            c.basesPorAsiento[numero].push_back({base, cuota});
            add(l, &c.movimientos);
            l.subcta = pro;
            l.contra = "60000000";
            l.debe = 0;
            l.haber = r2(base + cuota);
            // Base and VAT percentage are cleared on the supplier's line, so only the VAT line of
            // a purchase carries them.
            l.base = 0;
            l.iva = 0;
            add(l, &c.movimientos);
        } else {  // payment, with a row of 0,004 and a deleted row in between
            char cli[24];
            std::snprintf(cli, sizeof cli, "43%06d", entre(1, clientes));
            const double importe = entre(100, 100000) / 100.0;
            l.concepto = "COBRO";
            l.subcta = "57200000";
            l.contra = cli;
            l.debe = importe;
            add(l, &c.movimientos);
            // The 0.004 row and the deleted 999 row both go into the written table, but mover
            // counts neither, so the entry balances on its two real rows.
            LineaCP cero = l;
            cero.debe = 0.004;
            add(cero, &c.movimientos);
            LineaCP borrada = l;
            borrada.borrado = true;
            borrada.debe = 999;
            add(borrada, &c.movimientos);
            l.subcta = cli;
            l.contra = "57200000";
            l.debe = 0;
            l.haber = importe;
            add(l, &c.movimientos);
        }
    }

    // Regularisation: expenses and income against 129.
    ++numero;
    c.asientoRegularizacion = numero;
    {
        LineaCP l;
        l.asien = numero;
        l.fecha = "20261231";
        l.concepto = "REGULARIZACION";
        // Both totals are read before the regularisation lines are added; operator[] gives a zero
        // entry when no line moved that account.
        const double ventas = c.movimientos["70000000"].second;
        const double compras = c.movimientos["60000000"].first;
        l.subcta = "70000000";
        l.debe = r2(ventas);
        add(l, &c.movimientos);
        l.subcta = "60000000";
        l.debe = 0;
        l.haber = r2(compras);
        add(l, &c.movimientos);
        l.subcta = "12900000";
        // Sales of 1000 and purchases of 400 give a profit of 600, which account 129 is credited
        // with; a loss would be debited instead.
        const double resultado = r2(ventas - compras);
        l.debe = resultado < 0 ? -resultado : 0;
        l.haber = resultado > 0 ? resultado : 0;
        add(l, &c.movimientos);
    }
    // Closing: bank against capital.
    ++numero;
    c.asientoCierre = numero;
    {
        LineaCP l;
        l.asien = numero;
        l.fecha = "20261231";
        l.concepto = "CIERRE";
        l.subcta = "10000000";
        l.debe = 25000;
        // The closing entry is summed into cierre only, the last number after the regularisation.
        add(l, &c.cierre);
        l.subcta = "57200000";
        l.debe = 0;
        l.haber = 25000;
        add(l, &c.cierre);
    }
    return c;
}

}  // namespace ledra::test
