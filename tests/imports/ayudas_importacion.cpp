#include "ayudas_importacion.h"

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "entregadas.h"
#include "platform/db/statement.h"

namespace ledra::test {

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> kSysdba = {"USER_NAME=SYSDBA", "PASSWORD=masterkey",
                                          "lc_ctype=ISO8859_1"};

}  // namespace

EmpresaPrueba::EmpresaPrueba() {
    bd = dir.file("EMPRESA.FDB");
    fs::copy_file(BasesEntregadas() / "PLANTILLALEDRA7SQL.FDB", bd);
    enlace = dir.path() / "enlace";
    fs::create_directory(enlace);
}

void EmpresaPrueba::Escribir(const std::string& nombre, const std::vector<std::string>& lineas,
                             const std::string& fin) const {
    std::ofstream f(enlace / nombre, std::ios::binary);
    for (const auto& l : lineas)
        f << l << fin;
}

std::string EmpresaPrueba::LeerLog(const std::string& nombre) const {
    std::ifstream f(enlace / nombre, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

bool EmpresaPrueba::ExisteLog(const std::string& nombre) const {
    return fs::exists(enlace / nombre);
}

std::vector<std::vector<std::string>> EmpresaPrueba::Filas(const std::string& sql) const {
    db::Database base(bd, kSysdba);
    base.open();
    db::Transaction tr(base);
    db::Statement q(base, tr, sql);
    q.openCursor();
    std::vector<std::vector<std::string>> filas;
    while (q.fetch()) {
        std::vector<std::string> fila;
        for (unsigned i = 0; i < q.outputs().size(); ++i) {
            db::Value v = q.value(i);
            fila.push_back(v.isNull() ? "<null>" : v.asString());
        }
        filas.push_back(std::move(fila));
    }
    tr.commit();
    return filas;
}

std::int64_t EmpresaPrueba::Valor(const std::string& sql) const {
    db::Database base(bd, kSysdba);
    base.open();
    db::Transaction tr(base);
    db::Statement q(base, tr, sql);
    q.openCursor();
    std::int64_t v = -1;
    if (q.fetch() && !q.value(0u).isNull())
        v = q.value(0u).asInt();
    q.closeCursor();
    tr.commit();
    return v;
}

double EmpresaPrueba::Doble(const std::string& sql) const {
    db::Database base(bd, kSysdba);
    base.open();
    db::Transaction tr(base);
    db::Statement q(base, tr, sql);
    q.openCursor();
    double v = 0;
    if (q.fetch())
        v = q.value(0u).asDouble();
    q.closeCursor();
    tr.commit();
    return v;
}

void EmpresaPrueba::Ejecutar(const std::string& sql) const {
    db::Database base(bd, kSysdba);
    base.open();
    db::Transaction tr(base);
    db::executeSql(base, tr, sql);
    tr.commit();
}

std::unique_ptr<TDatosImportacion> EmpresaPrueba::Importacion(InteraccionGuion& ui) const {
    Credenciales c;
    c.Usuario = "SYSDBA";
    c.Clave = "masterkey";
    auto d = std::make_unique<TDatosImportacion>(c, ui);
    d->RutaBaseDatosSeleccionada = bd;
    d->RutaEnlaceN7 = enlace;
    d->LeerIDSYSDBA();
    return d;
}

std::string Apunte::Linea() const {
    std::string l;
    for (const std::string* c :
         {&serie, &numero, &linea, &fecha, &cuenta, &tipo, &contra, &concepto, &texto1, &texto2,
          &documento, &lado, &importe, &punteo, &sr, &claveIva, &tipoCartera, &claveCartera})
        l += (l.empty() && c == &serie ? "" : "\t") + *c;
    return l;
}

std::vector<std::vector<std::string>> Huella(const EmpresaPrueba& e) {
    std::vector<std::vector<std::string>> h;
    for (const char* sql : {
             "SELECT CODIGO_MAY, NOMBRE_MAY FROM CUENTASMAYOR ORDER BY 1, 2",
             "SELECT CODIGO_CTA, NOMBRE_CTA, INICIALDEBE_CTA, INICIALHABER_CTA, "
             "SALDONMENOS1DEBE_CTA, SALDONMENOS1HABER_CTA FROM CUENTASAUXILIARES ORDER BY 1",
             "SELECT NIF_DAT, NOMBRE_DAT, DOMICILIO_NUMERO_DAT FROM DATOSAUXILIARES ORDER BY 1, 2",
             "SELECT CODIGO_CON, NOMBRE_CON FROM CONCEPTOS ORDER BY 1, 2",
             "SELECT CODIGO_TDIA, NOMBRE_TDIA, TIPODIARIO_TDIA FROM TIPODIARIO ORDER BY 1, 2",
             "SELECT CODIGO_TCAR, NOMBRE_TCAR FROM TIPOCARTERA ORDER BY 1, 2",
             "SELECT SOPOR_REPER_IVA, CODIGO_IVA, NOMBRE_IVA, DEDUCIBLESN_IVA FROM TABLAIVA "
             "ORDER BY 1, 2",
             "SELECT COUNT(*), SUM(IMPORTEDEBE_DIA), SUM(IMPORTEHABER_DIA), "
             "SUM(NUMASIENTOORIGINAL_DIA), COUNT(DISTINCT TIPOX_DIA || '/' || "
             "NUMASIENTOREORDENADO_DIA || '/' || LINEA_DIA) FROM DIARIO",
             "SELECT COUNT(*), COUNT(DISTINCT IDDIARIO_CON) FROM CONVERSIONL7",
             "SELECT NUMAPUNTE0_EMP, NUMAPUNTE1_EMP FROM EMPRESAS",
         })
        for (auto& f : e.Filas(sql))
            h.push_back(f);
    return h;
}

}  // namespace ledra::test

namespace ledra::test {

ExportacionGenerada GenerarExportacion(const fs::path& enlace, int cuentas, int asientos,
                                       unsigned semilla) {
    ExportacionGenerada g;
    std::mt19937 azar(semilla);
    auto escribir = [&](const char* nombre, const std::vector<std::string>& lineas) {
        std::ofstream f(enlace / nombre, std::ios::binary);
        for (const auto& l : lineas)
            f << l << "\r\n";
    };
    const std::vector<std::string> mayores = {"4391", "4392", "5791", "7091", "6091"};
    std::vector<std::string> lm;
    for (const auto& m : mayores)
        lm.push_back(m + "\tMAYOR " + m);
    escribir("XCTASMAY.TXT", lm);

    std::vector<std::string> codigos;
    std::vector<std::string> la;
    for (int i = 0; i < cuentas; ++i) {
        const std::string& m = mayores[static_cast<std::size_t>(i) % mayores.size()];
        char codigo[64];
        std::snprintf(codigo, sizeof codigo, "%s%05d", m.c_str(), i + 1);
        codigos.push_back(codigo);
        la.push_back(std::string(codigo) + "\tCuenta n\xBA " + std::to_string(i + 1) + "\tB" +
                     std::to_string(10000000 + i) + "\t0\t0\t0\t0\t0\t\t\t\t\t\t\tTitular " +
                     std::to_string(i + 1) + "\tCL\tMAYOR\t" + std::to_string(i % 50) +
                     "\t28001\tMADRID\tMADRID");
    }
    escribir("XSUBCTAS.TXT", la);
    escribir("XCONCEPT.TXT", {"01\tFACTURA", "02\tCOBRO", "03\tPAGO"});
    escribir("XTIPODIA.TXT", {"1\tGENERAL", "2\tBANCOS", "99\tREGULARIZACION"});
    escribir("XTIPOCAR.TXT", {"L\tLETRAS", "P\tPAGARES"});
    escribir("XTIPOIVA.TXT",
             {"IVA 21\tR\t21\t5,2\t477\t477001\t1\tS", "IVA 21\tS\t21\t0\t472\t\t1\tS"});

    std::ofstream diario(enlace / "XDIARIO.TXT", std::ios::binary);
    std::uniform_int_distribution<int> cuenta(0, cuentas - 1);
    std::uniform_int_distribution<int> centimos(1, 500000);
    std::uniform_int_distribution<int> lineasAsiento(2, 5);
    int numero[2] = {0, 0};
    for (int a = 0; a < asientos; ++a) {
        const int serie = a % 10 == 9 ? 1 : 0;
        const int n = ++numero[serie];
        const int dia = 1 + a * 360 / std::max(1, asientos);
        char fecha[32];
        std::snprintf(fecha, sizeof fecha, "%02d/%02d/2024", 1 + (dia - 1) % 28,
                      1 + (dia - 1) / 30);
        const int total = lineasAsiento(azar);
        long long resto = 0;
        for (int l = 1; l <= total; ++l) {
            long long c;
            bool haber;
            if (l < total) {
                c = centimos(azar);
                haber = l % 2 == 0;
                resto += haber ? c : -c;
            } else {
                // The last line balances the entry.
                haber = resto < 0;
                c = resto < 0 ? -resto : resto;
                if (c == 0)
                    c = 0;
            }
            const std::string& cta = codigos[static_cast<std::size_t>(cuenta(azar))];
            char importe[32];
            std::snprintf(importe, sizeof importe, "%lld,%02lld", c / 100, c % 100);
            auto& s = g.saldos[cta];
            (haber ? s.second : s.first) += static_cast<double>(c) / 100.0;
            diario << serie << '\t' << n << '\t' << l << '\t' << fecha << '\t' << cta << '\t'
                   << (a % 7 == 0 ? "2" : "1") << "\t\t0" << (1 + a % 4) << "\tAsiento " << n
                   << "\t\tD" << a << '\t' << (haber ? "H" : "D") << '\t' << importe
                   << "\t0\t\t0\t\t0\r\n";
            ++g.lineasDiario;
        }
        ++g.asientos;
    }
    return g;
}

}  // namespace ledra::test
