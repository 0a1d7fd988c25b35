/*
 * Imports the predecessor's master files (ledger accounts, auxiliary accounts with their holder's
 * data, code-and-name tables and VAT types), one record at a time. Each importer declares its
 * fields in the constructor, prepares its statements in Iniciar and, in ImportarRegistro, looks
 * the record up by its code, or for VAT types by six of its values, then updates the row it finds
 * or inserts a new one. Because of this lookup, importing a file a second time overwrites rows
 * instead of duplicating them. Rechazo builds the long and short texts shown for a record that
 * fails.
 */
#include "admin/imports/predecessor/importadores_maestros.h"

#include <QString>
#include <cmath>
#include <cstdio>

#include "platform/db/value.h"
#include "platform/system/redondear.h"

namespace ledra {

namespace {

db::Value entero(long long v) {
    return db::Value(v);
}

// The first row of q whose column 1 is exactly codigo (the comparison of
// the database ignores trailing blanks); its key (column 0), or none.
std::optional<std::int64_t> buscarPorCodigo(db::Statement& q, const std::string& codigo) {
    q.setParam("ParCodigo", db::Value(codigo));
    q.openCursor();
    std::optional<std::int64_t> id;
    while (q.fetch())
        if (!id && q.value(1u).asString() == codigo)
            id = q.value(0u).asInt();
    return id;
}

// Amount of an account as the accounting program keeps it: the absolute
// value rounded to 3 decimals.
double importeCuenta(double v) {
    // The sign is dropped, so -12.3456 is stored as 12.346; callers that need the sign must split
    // the value before calling this.
    return Redondear(3, std::fabs(v));
}

}  // namespace

std::string LimpiarNombre(const std::string& nombre) {
    // The text is upper-cased first, so lower-case accented vowels are also caught by the cases
    // below. For example, "(josé) + ¥" becomes "(JOSÉ) + ¥" and then "JOSE  Ñ"; blanks are kept.
    QString n = QString::fromStdString(nombre).toUpper();
    QString limpio;
    limpio.reserve(n.size());
    for (QChar c : n) {
        switch (c.unicode()) {
            case '(':
            case ')':
            case '"':
            case '*':
            case '+':
            case '{':
            case '[':
            case ']':
                // A removed character skips the append below.
                continue;
            case u'Á':
                c = u'A';
                break;
            case u'É':
                c = u'E';
                break;
            case u'Í':
                c = u'I';
                break;
            case u'Ó':
                c = u'O';
                break;
            case u'Ú':
                c = u'U';
                break;
            case u'¥':
                c = u'Ñ';
                break;
            default:
                break;
        }
        limpio.append(c);
    }
    return limpio.toStdString();
}

// --- Ledger accounts ---------------------------------------------------

TImportadorCtasMayor::TImportadorCtasMayor(ContextoImportacion& contexto)
    : TImportadorDatos(contexto) {
    // Fields are numbered from 1 in the order they are added: Campo(1) is the code and Campo(2)
    // the name.
    AgregarCampo("CODIGO_MAY", 3);
    AgregarCampo("NOMBRE_MAY", 3);
}

void TImportadorCtasMayor::Iniciar() {
    // The code column is selected too, so buscarPorCodigo can compare it exactly.
    buscar_ = &Sentencia(
        "SELECT IDCUENTASMAYOR_MAY, CODIGO_MAY FROM CUENTASMAYOR WHERE CODIGO_MAY = :ParCodigo");
    // A new row takes its key from the generator; an existing row is matched by the key that was
    // found.
    insertar_ = &Sentencia(
        "INSERT INTO CUENTASMAYOR\r\n  (CODIGO_MAY, IDCUENTASMAYOR_MAY, NOMBRE_MAY)\r\nVALUES\r\n"
        "  (:CODIGO_MAY, GEN_ID(GENIDCUENTASMAYOR, 1), :NOMBRE_MAY)");
    actualizar_ = &Sentencia(
        "UPDATE CUENTASMAYOR SET\r\n  CODIGO_MAY = :CODIGO_MAY,\r\n  NOMBRE_MAY = :NOMBRE_MAY\r\n"
        "WHERE (IDCUENTASMAYOR_MAY = :OLD_IDCUENTASMAYOR_MAY)");
}

std::string TImportadorCtasMayor::TextoRegistro() const {
    return "Traspasando Cuenta de Mayor Nº.  " + Campo(1);
}

void TImportadorCtasMayor::ImportarRegistro() {
    auto id = buscarPorCodigo(*buscar_, Campo(1));
    // Only the update statement takes the old key; both statements get the code and the name.
    db::Statement& s = id ? *actualizar_ : *insertar_;
    if (id)
        s.setParam("OLD_IDCUENTASMAYOR_MAY", entero(*id));
    s.setParam("CODIGO_MAY", db::Value(Campo(1)));
    s.setParam("NOMBRE_MAY", db::Value(Campo(2)));
    s.execute();
}

TextosRechazo TImportadorCtasMayor::Rechazo() const {
    TextosRechazo t;
    t.Largo = "Error en el traspaso de Cuentas de Mayor. Codigo: " + Campo(1) + " / " +
              "Nombre: " + Campo(2);
    t.Corto = "Cuentas de Mayor: Codigo = " + Campo(1) + " / " + "Nombre = " + Campo(2);
    return t;
}

// --- Auxiliary accounts ------------------------------------------------

TImportadorCtasAux::TImportadorCtasAux(ContextoImportacion& contexto) : TImportadorDatos(contexto) {
    AgregarCampo("CODIGO_CTA", 3);
    AgregarCampo("NOMBRE_CTA", 3);
    AgregarCampo("NIF_DAT", 3, true);
    AgregarCampo("SALDONMENOS1_CTA", 2, true);
    AgregarCampo("INICIALDEBE_CTA", 2);
    AgregarCampo("INICIALHABER_CTA", 2);
    AgregarCampo("CIERREDEBE_CTA", 2);
    AgregarCampo("CIERREHABER_CTA", 2);
    // Six fillers take positions 9 to 14, so the holder's data starts at field 15 and ends at
    // field 21.
    for (int i = 9; i <= 14; ++i)
        AgregarCampo("FILLER", 3);
    for (const char* c :
         {"NOMBRE_DAT", "DOMICILIO_SG_DAT", "DOMICILIO_VIAPUBLICA_DAT", "DOMICILIO_NUMERO_DAT",
          "CODIGOPOSTAL_DAT", "POBLACION_DAT", "PROVINCIA_DAT"})
        AgregarCampo(c, 3, true);
}

void TImportadorCtasAux::Iniciar() {
    buscar_ = &Sentencia(
        "SELECT IDCUENTASAUXILIARES_CTA, CODIGO_CTA FROM CUENTASAUXILIARES "
        "WHERE CODIGO_CTA = :ParCodigo");
    // This lookup only checks whether the account already has a holder row.
    buscarDatos_ = &Sentencia(
        "SELECT IDDATOSAUXILIARES_DAT FROM DATOSAUXILIARES "
        "WHERE (ID_CUENTASAUXILIARES_DAT = :ParIdCuentaAux)");
    // Columns the file does not carry are written as NULL.
    insertarDatos_ = &Sentencia(
        "INSERT INTO DATOSAUXILIARES (IDDATOSAUXILIARES_DAT, NIF_DAT, NOMBRE_DAT, "
        "DOMICILIO_SG_DAT, DOMICILIO_VIAPUBLICA_DAT, DOMICILIO_NUMERO_DAT, CODIGOPOSTAL_DAT, "
        "POBLACION_DAT, PROVINCIA_DAT, ID_CUENTASAUXILIARES_DAT, EMAIL_DAT, CODIGOPAIS_DAT, "
        "TELEFONO1_DAT, NUM_IDENT_PAIS_RESI_DAT, CLAVE_IDENT_PAIS_RESI_DAT) VALUES "
        "(GEN_ID(GENIDDATOSAUXILIARES, 1), :NIF_DAT, :NOMBRE_DAT, :DOMICILIO_SG_DAT, "
        ":DOMICILIO_VIAPUBLICA_DAT, :DOMICILIO_NUMERO_DAT, :CODIGOPOSTAL_DAT, :POBLACION_DAT, "
        ":PROVINCIA_DAT, :ID_CUENTASAUXILIARES_DAT, NULL, NULL, NULL, NULL, NULL)");
    // Updating also clears NUMEROVTOS_DAT, CODIGOPAIS_DAT and TELEFONO1_DAT for the account.
    actualizarDatos_ = &Sentencia(
        "UPDATE DATOSAUXILIARES SET NIF_DAT = :NIF_DAT, NOMBRE_DAT = :NOMBRE_DAT, "
        "DOMICILIO_SG_DAT = :DOMICILIO_SG_DAT, DOMICILIO_VIAPUBLICA_DAT = "
        ":DOMICILIO_VIAPUBLICA_DAT, DOMICILIO_NUMERO_DAT = :DOMICILIO_NUMERO_DAT, "
        "CODIGOPOSTAL_DAT = :CODIGOPOSTAL_DAT, POBLACION_DAT = :POBLACION_DAT, "
        "PROVINCIA_DAT = :PROVINCIA_DAT, NUMEROVTOS_DAT = NULL, CODIGOPAIS_DAT = NULL, "
        "TELEFONO1_DAT = NULL WHERE ID_CUENTASAUXILIARES_DAT = :ID_CUENTASAUXILIARES_DAT");
}

std::string TImportadorCtasAux::TextoRegistro() const {
    return "Traspasando Cuenta Aux. Nº.  " + Campo(1);
}

void TImportadorCtasAux::ImportarRegistro() {
    // Clearing the name first means a record that fails before the name is cleaned is reported by
    // Rechazo with its raw name, not with the previous record's name.
    nombre_.clear();
    // A record without a code is skipped and nothing is written for it.
    if (Campo(1).empty())
        return;
    // Exporters leave out the empty fields at the end of the customer's
    // address: fields after the 15th read as empty when missing.
    if (RegistroN7().size() < 15)
        throw std::runtime_error("La línea tiene " + std::to_string(RegistroN7().size()) +
                                 " campos y se esperaban 21");
    auto id = buscarPorCodigo(*buscar_, Campo(1));
    // The cleaned name is kept in nombre_ for Rechazo.
    nombre_ = Campo(2).empty() ? std::string() : LimpiarNombre(Campo(2));

    // The row starts with the code and the name; amounts are appended to it only when they can be
    // read.
    Fila fila{{"CODIGO_CTA", db::Value(Campo(1))}, {"NOMBRE_CTA", db::Value(nombre_)}};
    // Each amount only when given; one that is not a number is left out of
    // the account (which is written with its customer) and told in the log.
    auto importe = [&](int n) -> std::optional<double> {
        if (Campo(n).empty())
            return std::nullopt;
        if (auto v = DecimalSiEs(n))
            return v;
        Aviso("el campo " + std::to_string(n) + " (\"" + Campo(n) +
              "\") no es un número: la cuenta se importa sin ese importe");
        return std::nullopt;
    };
    const std::pair<int, const char*> importes[] = {{5, "INICIALDEBE_CTA"},
                                                    {6, "INICIALHABER_CTA"},
                                                    {7, "CIERREDEBE_CTA"},
                                                    {8, "CIERREHABER_CTA"}};
    for (const auto& [n, columna] : importes)
        if (auto v = importe(n))
            fila.emplace_back(columna, db::Value(importeCuenta(*v)));
    // The balance of year n-1 is split by its sign. For example, 200 gives debit 200 and credit 0,
    // -150.5 gives debit 0 and credit 150.5, and 0 gives 0 for both.
    if (auto leido = importe(4)) {
        double saldo = *leido;
        fila.emplace_back("SALDONMENOS1DEBE_CTA",
                          db::Value(saldo < 0 ? 0.0 : importeCuenta(saldo)));
        fila.emplace_back("SALDONMENOS1HABER_CTA",
                          db::Value(saldo < 0 ? importeCuenta(saldo) : 0.0));
    }
    std::int64_t clave;
    if (id) {
        clave = *id;
        ActualizarFila("CUENTASAUXILIARES", "IDCUENTASAUXILIARES_CTA", clave, fila);
    } else {
        // These four columns are given 0 only for new accounts; an existing account keeps its
        // values.
        for (const char* c : {"NOINCLUIREN347SN_CTA", "CUENTATIPOVARIOSSN_CTA",
                              "SALDONMENOS2DEBE_CTA", "SALDONMENOS2HABER_CTA"})
            fila.emplace_back(c, db::Value(0));
        clave = InsertarFila("CUENTASAUXILIARES", "IDCUENTASAUXILIARES_CTA",
                             "GENIDCUENTASAUXILIARES", fila);
    }

    // The holder is written only when a NIF or a holder name is given and the account has a
    // positive key.
    if ((Campo(3).empty() && Campo(15).empty()) || clave <= 0)
        return;
    bool tieneDatos = false;
    // A newly inserted account cannot have a holder row yet, so the lookup is made only for an
    // account that was found.
    if (id) {
        buscarDatos_->setParam("ParIdCuentaAux", entero(clave));
        buscarDatos_->openCursor();
        tieneDatos = buscarDatos_->fetch();
        buscarDatos_->closeCursor();
    }
    db::Statement& s = tieneDatos ? *actualizarDatos_ : *insertarDatos_;
    s.setParam("NIF_DAT", db::Value(Campo(3)));
    s.setParam("NOMBRE_DAT",
               db::Value(Campo(15).empty() ? std::string() : LimpiarNombre(Campo(15))));
    s.setParam("DOMICILIO_SG_DAT",
               db::Value(QString::fromStdString(Campo(16)).left(2).toStdString()));
    s.setParam("DOMICILIO_VIAPUBLICA_DAT", db::Value(Campo(17)));
    auto numero = EnteroSiEs(18);
    // A street number that is zero or not a number is stored as NULL.
    s.setParam("DOMICILIO_NUMERO_DAT", numero && *numero != 0 ? entero(*numero) : db::Value());
    s.setParam("CODIGOPOSTAL_DAT", db::Value(Campo(19)));
    s.setParam("POBLACION_DAT", db::Value(Campo(20)));
    s.setParam("PROVINCIA_DAT", db::Value(Campo(21)));
    s.setParam("ID_CUENTASAUXILIARES_DAT", entero(clave));
    s.execute();
}

TextosRechazo TImportadorCtasAux::Rechazo() const {
    // Uses the cleaned name if ImportarRegistro got that far, else the name as read.
    const std::string nombre = nombre_.empty() ? Campo(2) : nombre_;
    TextosRechazo t;
    t.Largo = "Error en el traspaso de Cuentas Auxiliares. Codigo: " + Campo(1) + " / " +
              "Nombre: " + nombre;
    t.Corto = "Cuentas Auxiliares: Codigo = " + Campo(1) + " / " + "Nombre = " + nombre;
    return t;
}

// --- Code and name tables ----------------------------------------------

TImportadorCodigoNombre::TImportadorCodigoNombre(ContextoImportacion& contexto, Tabla tabla)
    : TImportadorDatos(contexto), tabla_(std::move(tabla)) {
    // Campo(1) is the code and Campo(2) the name, stored in the columns that the Tabla names.
    AgregarCampo(tabla_.codigo, 3);
    AgregarCampo(tabla_.columnaNombre, 3);
}

void TImportadorCodigoNombre::Iniciar() {
    // The SQL is assembled from the Tabla's names, so these must be plain table and column names.
    buscar_ = &Sentencia("SELECT " + tabla_.clave + ", " + tabla_.codigo + " FROM " +
                         tabla_.nombre + " WHERE " + tabla_.codigo + " = :ParCodigo");
}

void TImportadorCodigoNombre::ImportarRegistro() {
    auto id = buscarPorCodigo(*buscar_, Campo(1));
    Fila fila = ImportarCamposNormales();
    // Completar appends the table's own columns before the row is written.
    Completar(fila);
    if (id)
        ActualizarFila(tabla_.nombre, tabla_.clave, *id, fila);
    else
        InsertarFila(tabla_.nombre, tabla_.clave, tabla_.generador, fila);
}

TextosRechazo TImportadorCodigoNombre::Rechazo() const {
    TextosRechazo t;
    t.Largo = tabla_.textoLargo + Campo(1) + " / " + "Nombre: " + Campo(2);
    t.Corto = tabla_.textoCorto + Campo(1) + " / " + "Nombre = " + Campo(2);
    return t;
}

TImportadorConceptos::TImportadorConceptos(ContextoImportacion& contexto)
    : TImportadorCodigoNombre(
          contexto, {"CONCEPTOS", "IDCONCEPTO_CON", "GENIDCONCEPTOS", "CODIGO_CON", "NOMBRE_CON",
                     "Error en el traspaso de Conceptos. Codigo: ", "Conceptos : Codigo = "}) {}

TImportadorTiposDiario::TImportadorTiposDiario(ContextoImportacion& contexto)
    : TImportadorCodigoNombre(
          contexto,
          {"TIPODIARIO", "IDTIPODIARIO_TDIA", "GENIDTIPODIARIO", "CODIGO_TDIA", "NOMBRE_TDIA",
           "Error en el traspaso de Tipos de Diario. Codigo: ", "Tipos de Diario : Codigo = "}) {}

void TImportadorTiposDiario::Completar(Fila& fila) const {
    // 99 is the predecessor's profit-and-loss regularisation journal.
    fila.emplace_back("TIPODIARIO_TDIA", db::Value(Campo(1) == "99" ? 9 : 0));
}

TImportadorTiposCartera::TImportadorTiposCartera(ContextoImportacion& contexto)
    : TImportadorCodigoNombre(
          contexto,
          {"TIPOCARTERA", "IDTIPOCARTERA_TCAR", "GENIDTIPOCARTERA", "CODIGO_TCAR", "NOMBRE_TCAR",
           "Error en el traspaso de Tipos de Cartera. Codigo: ", "Tipos de Cartera : Codigo = "}) {}

// --- VAT types ---------------------------------------------------------

TImportadorTiposIva::TImportadorTiposIva(ContextoImportacion& contexto)
    : TImportadorDatos(contexto) {
    // The fields in order are name, S/R kind, VAT percentage, surcharge percentage, VAT account,
    // surcharge account, class and deductible.
    AgregarCampo("NOMBRE_IVA", 3);
    AgregarCampo("SOPOR_REPER_IVA", 3);
    AgregarCampo("PORCENTAJEIVA_IVA", 2);
    AgregarCampo("PORCENTAJERECARGO_IVA", 2);
    AgregarCampo("CUENTAIVA_IVA", 3);
    AgregarCampo("CUENTARECARGO_IVA", 3);
    AgregarCampo("CLASEIVA_IVA", 1);
    AgregarCampo("DEDUCIBLESN_IVA", 1);
}

void TImportadorTiposIva::Iniciar() {
    // The two accounts are not part of the lookup, so a type with the same six values but new
    // accounts updates the existing row.
    buscar_ = &Sentencia(
        "SELECT IDTABLAIVA_IVA FROM TABLAIVA WHERE NOMBRE_IVA = :NOMBRE AND "
        "SOPOR_REPER_IVA = :SR AND PORCENTAJEIVA_IVA = :PIVA AND PORCENTAJERECARGO_IVA = :PREC "
        "AND CLASEIVA_IVA = :CLASE AND DEDUCIBLESN_IVA = :DEDUCIBLE");
    // Finds the highest code among types of the same S/R kind; codes are numbered separately for
    // each kind.
    maximo_ =
        &Sentencia("SELECT MAX(CODIGO_IVA) AS CODIGO FROM TABLAIVA WHERE SOPOR_REPER_IVA = :SR");
}

void TImportadorTiposIva::ImportarRegistro() {
    // The values as they are stored: an empty class is class 1 and output
    // VAT is always deductible. The row is looked for with them, so that a
    // second import finds the row the first one wrote.
    const bool repercutido = Campo(2) == "R";
    const int deducible = repercutido || Campo(8) == "S" ? 1 : 0;
    const double porcentajeIva = DecimalSiEs(3).value_or(0.0);
    const double porcentajeRecargo = DecimalSiEs(4).value_or(0.0);
    // The class is read as follows: "" gives 1, "2" gives 2 and "x" gives 0.
    const std::int64_t clase = Campo(7).empty() ? 1 : EnteroSiEs(7).value_or(0);

    buscar_->setParam("NOMBRE", db::Value(Campo(1)));
    buscar_->setParam("SR", db::Value(Campo(2)));
    buscar_->setParam("PIVA", db::Value(porcentajeIva));
    buscar_->setParam("PREC", db::Value(porcentajeRecargo));
    buscar_->setParam("CLASE", entero(clase));
    buscar_->setParam("DEDUCIBLE", db::Value(deducible));
    buscar_->openCursor();
    std::optional<std::int64_t> id;
    // If several rows match, only the first is updated.
    if (buscar_->fetch())
        id = buscar_->value(0u).asInt();
    buscar_->closeCursor();

    Fila fila = ImportarCamposNormales();
    // Replaces a column that ImportarCamposNormales already put in the row, or else appends it, so
    // no column appears twice.
    auto poner = [&fila](const std::string& columna, db::Value v) {
        for (auto& [c, valor] : fila)
            if (c == columna) {
                valor = std::move(v);
                return;
            }
        fila.emplace_back(columna, std::move(v));
    };
    poner("CLASEIVA_IVA", entero(clase));
    poner("DEDUCIBLESN_IVA", db::Value(deducible));
    // The surcharge flag is 1 only when the surcharge percentage is above 0.
    poner("RECARGOSN_IVA", db::Value(porcentajeRecargo > 0 ? 1 : 0));
    if (id) {
        ActualizarFila("TABLAIVA", "IDTABLAIVA_IVA", *id, fila);
        return;
    }
    maximo_->setParam("SR", db::Value(Campo(2)));
    maximo_->openCursor();
    // If the kind has no rows or the maximum is NULL, the code is "1"; a numeric maximum "7" gives
    // "8"; a maximum that is not a number gives "99".
    std::string codigo = "1";
    if (maximo_->fetch()) {
        db::Value v = maximo_->value(0u);
        if (!v.isNull()) {
            auto n = readers::RegionalSettings{}.parseInteger(v.asString());
            codigo = n ? std::to_string(*n + 1) : "99";
        }
    }
    maximo_->closeCursor();
    // The code, the operation and the start date are set only on insert; an updated row keeps its
    // own.
    poner("CODIGO_IVA", db::Value(codigo));
    poner("OPERACIONIVA_IVA", db::Value("N"));
    poner("FECHAALTA_IVA", db::Value(db::DateTime::now()));
    InsertarFila("TABLAIVA", "IDTABLAIVA_IVA", "GENIDTABLAIVA", fila);
}

TextosRechazo TImportadorTiposIva::Rechazo() const {
    const std::string valores = Campo(2) + "/Nombre: " + Campo(1) + "/Clase Iva :" + Campo(7) +
                                "/Porcentaje Iva :" + Campo(3) + "/Porcentaje Recargo :" + Campo(4);
    TextosRechazo t;
    t.Largo = "Error en el traspaso de Tipos de Iva. Sopor/Reper: " + valores;
    t.Corto = "Tipos de Iva : Sopor/Reper: " + valores;
    return t;
}

}  // namespace ledra
