#include "ayudas_importacion.h"

#include <fstream>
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
