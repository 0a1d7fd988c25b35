/*
 * Serves read and change requests for the providers of one class over a session connection, and
 * enlazar must bind that connection first. leer and aplicar find the provider by name and prepare
 * or reuse a cached statement through entrada. From the provider's own statement they derive a
 * design that marks which output columns belong to its table, which are written, which identify
 * the row and which are compared. leer streams the fetched rows as JSON cells. aplicar turns each
 * change into an INSERT, UPDATE, DELETE or check, each committed on its own. Statements, designs
 * and stored-column sets stay cached until another connection or a new generation is bound.
 */
#include "service/modulo_datos.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/db/charset.h"
#include "platform/db/error.h"
#include "platform/db/timestamp.h"
#include "service/cifrado.h"
#include "service/json_escritor.h"
#include "service/sentencia_cliente.h"
#include "service/sql_texto.h"

namespace ledra::service {

namespace {

// Size limit of the statement cache: when it is reached the whole cache is emptied at once, not
// trimmed, and statements are prepared again on demand.
constexpr std::size_t kMaximoSentencias = 64;

// Turns a driver error into a BaseDatos service error that keeps its message and code, so callers
// handle one exception type.
[[noreturn]] void errorBaseDatos(const db::Error& e) {
    throw ErrorServicio(TipoError::BaseDatos, e.what(), e.code());
}

// Copies the bytes out of the row buffer instead of casting the pointer, so the read does not
// depend on how the column offset is aligned.
template <class T>
T cargar(const unsigned char* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// A cell of a reply, written from the fetched row: the common column types
// straight from the buffer, the rest through db::Value (same text either way).
void escribirCelda(EscritorJson& w, const db::Statement& st, const db::RowLayout& salida,
                   unsigned i, bool windows1252) {
    const unsigned char* fila = st.row();
    // The null flag comes from the row layout before the column is read; a null cell is JSON null
    // whatever its type.
    if (salida.isNull(fila, i)) {
        w.nulo();
        return;
    }
    const db::ColumnInfo& c = salida.column(i);
    const unsigned char* p = fila + c.offset;
    constexpr unsigned kOctetos = 1;
    switch (c.type) {
        case SQL_TEXT:
        case SQL_VARYING:
            // Text in the octets character set is not written here: it breaks out to the generic
            // value at the end.
            if (c.charSet != kOctetos) {
                std::string_view t;
                if (c.type == SQL_VARYING) {
                    // A VARYING cell starts with its byte length in two bytes, followed by the
                    // bytes; a length of 3 takes the 3 bytes after the prefix.
                    t = {reinterpret_cast<const char*>(p + 2), cargar<unsigned short>(p)};
                } else {
                    // A fixed TEXT cell is padded to its declared length, so trailing spaces are
                    // cut: "AB" in a 5-byte column is read as "AB   " and written as "AB".
                    t = {reinterpret_cast<const char*>(p), c.length};
                    while (!t.empty() && t.back() == ' ')
                        t.remove_suffix(1);
                }
                // Conversion is skipped when the connection does not convert text, or when every
                // byte is ASCII and so reads the same in both encodings.
                if (!windows1252 || db::isAscii(t))
                    w.cadena(t);
                else
                    w.cadena(db::fromWindows1252(t));
                return;
            }
            break;
        case SQL_SHORT:
            // Only unscaled integers are written from the buffer; a scaled one, such as a SHORT
            // holding 1234 with scale -2, breaks out to the generic value.
            if (c.scale == 0) {
                w.entero(cargar<short>(p));
                return;
            }
            break;
        case SQL_LONG:
            if (c.scale == 0) {
                w.entero(cargar<ISC_LONG>(p));
                return;
            }
            break;
        case SQL_INT64:
            if (c.scale == 0) {
                w.entero(cargar<ISC_INT64>(p));
                return;
            }
            break;
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
            w.real(cargar<double>(p));
            return;
        case SQL_FLOAT:
            w.real(static_cast<double>(cargar<float>(p)));
            return;
        // Dates and timestamps are decoded from their stored day and time parts and written as
        // text; a DATE has no time part, so 0 is passed for it.
        case SQL_TIMESTAMP: {
            const auto ts = cargar<ISC_TIMESTAMP>(p);
            w.cadena(textoFechaHora(db::decodeTimestamp(ts.timestamp_date, ts.timestamp_time)));
            return;
        }
        case SQL_TYPE_DATE:
            w.cadena(textoFechaHora(db::decodeTimestamp(cargar<ISC_DATE>(p), 0)));
            return;
        default:
            break;
    }
    // Octet text, scaled integers and every type not listed above land here.
    w.valor(st.value(i));
}

// Only the list side is upper-cased: nombre is compared as given, so callers pass it already in
// upper case.
bool contiene(const std::vector<std::string>& lista, const std::string& nombre) {
    return std::any_of(lista.begin(), lista.end(),
                       [&](const std::string& n) { return mayusculas(n) == nombre; });
}

// One conversion of a value sent by the client to what the column or
// parameter holds, for reads and changes alike.
// A value that the column or parameter cannot hold (a text that is no number
// for a number, a number for a date, a number out of the type's range) is the
// request's fault and is refused as such. nombre: how the client named it.
void comprobarTipo(const db::ColumnInfo& info, const db::Value& v, const std::string& nombre) {
    // Null passes every check here; whether the column accepts null is left to the database.
    if (v.isNull())
        return;
    // maximo is the largest magnitude of the stored integer; the floating and boolean types accept
    // any finite number.
    double maximo = 0;
    switch (info.type) {
        case SQL_SHORT:
            maximo = 32767.0;
            break;
        case SQL_LONG:
            maximo = 2147483647.0;
            break;
        case SQL_INT64:
            maximo = 9.2e18;
            break;
        case SQL_FLOAT:
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
        case SQL_BOOLEAN:
            maximo = std::numeric_limits<double>::max();
            break;
        default:
            // Types other than these are not range-checked; date and time columns only require the
            // value to come as text, which convertir then parses.
            if (info.isDateTime() && !v.text())
                throw ErrorServicio(TipoError::Peticion,
                                    nombre + ": una fecha y hora va como texto");
            return;
    }
    double d = 0;
    // A value that cannot become a number, such as the text "abc" for a LONG column, is the
    // request's error and not a database error.
    try {
        d = v.asDouble();
    } catch (const db::Error&) {
        throw ErrorServicio(TipoError::Peticion, nombre + ": se esperaba un número");
    }
    // Infinity and NaN are refused as well, since no stored number matches them.
    if (!std::isfinite(d))
        throw ErrorServicio(TipoError::Peticion, nombre + ": se esperaba un número");
    // With a negative scale the number is compared as the integer actually stored: for a SHORT
    // with scale -2, 327.67 becomes 32767 and passes, while 327.68 becomes 32768, exceeds 32767.5
    // and is refused.
    const double escalado = info.scale < 0 ? d * std::pow(10.0, -info.scale) : d;
    if (std::fabs(escalado) > maximo + 0.5)
        throw ErrorServicio(TipoError::Peticion,
                            nombre + ": el número está fuera del rango de su tipo");
}

// Runs comprobarTipo and then, for text only, turns the value into what the column holds. Non-text
// values come back unchanged once checked. nombre defaults to the column's name, so errors name
// what the client used.
db::Value convertir(const db::ColumnInfo& info, const db::Value& v, std::string nombre = {}) {
    if (nombre.empty())
        nombre = info.name;
    comprobarTipo(info, v, nombre);
    if (const std::string* t = v.text()) {
        // Date and time text that leerFechaHora cannot parse is refused with the text quoted.
        if (info.isDateTime()) {
            db::DateTime f;
            if (!leerFechaHora(*t, f))
                throw ErrorServicio(TipoError::Peticion,
                                    info.name + ": \"" + *t + "\" no es una fecha y hora");
            return f;
        }
        // Blobs of any subtype but 1 take their bytes as Base64 text, and a decoding failure is
        // the request's error; subtype-1 blobs keep the text as sent.
        if (info.isBlob() && info.subType != 1) {
            try {
                return db::Bytes{decodificarBase64(*t)};
            } catch (const ErrorCifrado&) {
                throw ErrorServicio(TipoError::Peticion,
                                    info.name + ": los valores binarios van en Base64");
            }
        }
        // The connection's texts are Windows-1252: a character it has no
        // byte for is the client's to change, refused before anything runs.
        constexpr unsigned kOctetos = 1;
        // The check runs before any statement executes, so one bad character stops the change
        // before the database sees it.
        if (info.isText() && info.charSet != kOctetos) {
            const std::string_view fuera = db::firstUnstorableCharacter(*t);
            if (!fuera.empty())
                throw ErrorServicio(TipoError::Peticion,
                                    nombre +
                                        ": el texto contiene un carácter que la base de datos no "
                                        "puede guardar (" +
                                        db::describeCharacter(fuera) + ")");
        }
    }
    return v;
}

// Used to compare CHAR values, which come back padded, with the value the client sent.
std::string sinEspaciosFinales(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// True when a value as read equals the value the client sent for it.
bool mismoValor(const db::ColumnInfo& info, const db::Value& leido, const db::Value& enviado) {
    // The sent value goes through the same conversion as a write, so a malformed value throws
    // instead of comparing unequal.
    const db::Value v = convertir(info, enviado);
    // Two nulls are equal; a null and a non-null never are.
    if (leido.isNull() || v.isNull())
        return leido.isNull() && v.isNull();
    using K = db::Value::Kind;
    if (leido.kind() == K::DateTime)
        return v.kind() == K::DateTime && leido.asDateTime() == v.asDateTime();
    // Text and bytes compare as strings without trailing spaces, so a read "AB   " equals a sent
    // "AB".
    if (leido.kind() == K::Text || leido.kind() == K::Bytes)
        return sinEspaciosFinales(leido.asString()) == sinEspaciosFinales(v.asString());
    // Two integers compare exactly; any other mix is compared as doubles.
    if (leido.kind() == K::Int && v.kind() == K::Int)
        return leido.asInt() == v.asInt();
    // If either side cannot be read as a number the values count as different, which the caller
    // reports as a conflict rather than an error.
    try {
        return leido.asDouble() == v.asDouble();
    } catch (const db::Error&) {
        return false;
    }
}

}  // namespace

// One output column of a provider's statement, with the flags diseno derives for it.
struct ModuloDatos::Columna {
    db::ColumnInfo info;
    bool propia = false;      // a stored column of the provider's table
    bool escribible = false;  // written by inserts and changes
    bool clave = false;       // identifies the row
    bool comparar = false;    // compared when the row is matched
};

// What the provider's own statement returns and how each column is applied.
struct ModuloDatos::Diseno {
    std::vector<Columna> columnas;
    std::map<std::string, std::size_t> indice;  // upper-case name -> column
    // Lookup is case-insensitive because the index keys are upper-cased; an unknown name gives
    // nullptr.
    const Columna* buscar(const std::string& nombre) const {
        auto it = indice.find(mayusculas(nombre));
        return it == indice.end() ? nullptr : &columnas[it->second];
    }
};

// A cached prepared statement, together with what leer keeps for it between calls.
struct ModuloDatos::Sentencia {
    std::unique_ptr<db::Statement> st;
    std::string cabecera;             // the "columns" array of the reply
    std::size_t ultimaRespuesta = 0;  // size of the last reply, reserved for the next
};

ModuloDatos::ModuloDatos(std::string clase, const std::vector<DefinicionProveedor>& proveedores)
    : clase_(std::move(clase)), proveedores_(proveedores) {}

// Goes through the same release as a rebind, so statements go before their transactions and
// connection.
ModuloDatos::~ModuloDatos() {
    liberar();
}

// Exact, case-sensitive match where the first match wins. The returned address of the stored
// definition is also the key of propias_ and disenos_.
const DefinicionProveedor* ModuloDatos::proveedor(std::string_view nombre) const {
    for (const auto& p : proveedores_)
        if (p.nombre == nombre)
            return &p;
    return nullptr;
}

void ModuloDatos::liberar() noexcept {
    // Statements go before the transactions they were prepared on, and those before the
    // connection; generacion_ returns to 0 with nothing bound.
    propias_.clear();
    sentencias_.clear();
    disenos_.clear();
    almacenadas_.clear();
    lectura_.reset();
    escrituraNowait_.reset();
    escrituraWait_.reset();
    conexion_.reset();
    generacion_ = 0;
}

// Frees only the prepared statements; designs, stored-column sets, transactions and the connection
// stay.
void ModuloDatos::soltarSentencias() noexcept {
    propias_.clear();
    sentencias_.clear();
}

void ModuloDatos::enlazar(std::shared_ptr<ConexionSesion> conexion) {
    // Everything is rebuilt when another connection is bound or the same one reports a new
    // generation; otherwise what was prepared is reused. conexion must not be null, as its
    // generation is read.
    if (conexion_ != conexion || generacion_ != conexion->generacion) {
        liberar();
        conexion_ = std::move(conexion);
        generacion_ = conexion_->generacion;
        // Reads use a read-only nowait transaction; changes use either a write one that fails at
        // once on a lock or one that waits, chosen per provider by esperarBloqueos.
        auto& db = conexion_->database;
        lectura_ = std::make_unique<db::Transaction>(
            db, std::vector<std::string>{"read_committed", "rec_version", "read", "nowait"});
        escrituraNowait_ = std::make_unique<db::Transaction>(
            db, std::vector<std::string>{"read_committed", "rec_version", "write", "nowait"});
        escrituraWait_ = std::make_unique<db::Transaction>(
            db, std::vector<std::string>{"read_committed", "rec_version", "write", "wait"});
    }
    // abrir runs on every bind, also when nothing was rebuilt.
    conexion_->abrir();
}

db::Statement& ModuloDatos::sentencia(const DefinicionProveedor& def, const std::string& sql,
                                      bool delCliente) {
    return *entrada(def, sql, delCliente).st;
}

ModuloDatos::Sentencia& ModuloDatos::entrada(const DefinicionProveedor& def, const std::string& sql,
                                             bool delCliente) {
    // A provider's own statement is found through propias_, keyed by its definition, without
    // building the text key.
    if (!delCliente) {
        auto p = propias_.find(&def);
        if (p != propias_.end())
            return *p->second;
    }
    // The key joins the provider name and the SQL with a newline, so the same SQL under two
    // providers is prepared twice.
    const std::string clave = def.nombre + '\n' + sql;
    auto it = sentencias_.find(clave);
    if (it != sentencias_.end())
        return *it->second;
    // propias_ holds plain pointers into sentencias_, so the two are always cleared together.
    if (sentencias_.size() >= kMaximoSentencias) {
        propias_.clear();
        sentencias_.clear();
    }
    std::vector<std::string> nombres;
    // Client SQL is checked before preparing; the names it returns are the objects whose
    // dependencies are then followed.
    if (delCliente)
        nombres = comprobarSentenciaCliente(sql);
    auto s = std::make_unique<Sentencia>();
    // Every cached statement is prepared on the read transaction; aplicarCambio builds its own
    // statements on a write transaction.
    s->st = std::make_unique<db::Statement>(conexion_->database, *lectura_, sql);
    s->st->prepare();
    if (delCliente) {
        // Anything but a single SELECT from a client is refused before it reaches the cache.
        if (s->st->type() != isc_info_sql_stmt_select)
            throw ErrorServicio(TipoError::Peticion,
                                "Una sentencia enviada por el cliente debe ser una sola SELECT");
        comprobarDependencias(std::move(nombres));
    }
    // The reference is taken before the unique_ptr moves into the map; the object does not move,
    // so ref stays valid.
    Sentencia& ref = *s;
    sentencias_.emplace(clave, std::move(s));
    if (!delCliente)
        propias_.emplace(&def, &ref);
    return ref;
}

void ModuloDatos::comprobarDependencias(std::vector<std::string> pendientes) {
    // What the named objects use, and what that uses in turn: a procedure,
    // function, view or package that steps a generator is refused.
    db::Statement st(conexion_->database, *lectura_,
                     "SELECT TRIM(RDB$DEPENDED_ON_NAME), RDB$DEPENDED_ON_TYPE FROM "
                     "RDB$DEPENDENCIES WHERE RDB$DEPENDENT_NAME = :N");
    // vistos starts with the names to check, so each object is queried at most once and cycles
    // among dependencies end.
    std::set<std::string> vistos(pendientes.begin(), pendientes.end());
    constexpr int kGenerador = 14;
    constexpr int kSeRecorren[] = {0, 1, 5, 15, 18, 19};  // tables, views, procedures, ...
    // After 4096 names the walk stops with a request error, bounding the work one statement can
    // cause.
    std::size_t pasos = 0;
    while (!pendientes.empty()) {
        if (++pasos > 4096)
            throw ErrorServicio(TipoError::Peticion,
                                "La sentencia depende de demasiados objetos de la base de datos");
        // Names are taken from the back, so the walk goes depth first.
        const std::string nombre = std::move(pendientes.back());
        pendientes.pop_back();
        // Names longer than 63 characters are skipped without a query.
        if (nombre.size() > 63)
            continue;
        st.setParam("N", nombre);
        st.openCursor();
        while (st.fetch()) {
            std::string usado = st.value(0u).asString();
            const auto tipo = st.value(1u).asInt();
            // The cursor is closed before throwing; the error names the object that uses the
            // generator.
            if (tipo == kGenerador) {
                st.closeCursor();
                throw ErrorServicio(TipoError::Peticion,
                                    "Una sentencia enviada por el cliente no puede cambiar nada: " +
                                        nombre + " usa el generador " + usado);
            }
            // Only the dependency types in kSeRecorren are followed further; other kinds are
            // neither followed nor refused.
            if (std::find(std::begin(kSeRecorren), std::end(kSeRecorren), tipo) !=
                    std::end(kSeRecorren) &&
                vistos.insert(usado).second)
                pendientes.push_back(std::move(usado));
        }
    }
}

std::set<std::string> ModuloDatos::columnasAlmacenadas(const std::string& tabla) {
    // Cached per table until liberar; the set is returned by copy.
    auto it = almacenadas_.find(tabla);
    if (it != almacenadas_.end())
        return it->second;
    // Computed columns are left out, so only stored columns can be written or used in a WHERE
    // clause.
    db::Statement st(conexion_->database, *lectura_,
                     "SELECT TRIM(RF.RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F "
                     "ON RF.RDB$FIELD_SOURCE = F.RDB$FIELD_NAME WHERE RF.RDB$RELATION_NAME = :T "
                     "AND F.RDB$COMPUTED_BLR IS NULL");
    st.setParam("T", tabla);
    st.openCursor();
    std::set<std::string> out;
    while (st.fetch())
        out.insert(st.value(0u).asString());
    almacenadas_.emplace(tabla, out);
    return out;
}

// Not cached; the columns come in key order, and a table without a primary key gives an empty
// list.
std::vector<std::string> ModuloDatos::clavePrimaria(const std::string& tabla) {
    db::Statement st(conexion_->database, *lectura_,
                     "SELECT TRIM(S.RDB$FIELD_NAME) FROM RDB$RELATION_CONSTRAINTS RC JOIN "
                     "RDB$INDEX_SEGMENTS S ON RC.RDB$INDEX_NAME = S.RDB$INDEX_NAME WHERE "
                     "RC.RDB$RELATION_NAME = :T AND RC.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' "
                     "ORDER BY S.RDB$FIELD_POSITION");
    st.setParam("T", tabla);
    st.openCursor();
    std::vector<std::string> out;
    while (st.fetch())
        out.push_back(st.value(0u).asString());
    return out;
}

const ModuloDatos::Diseno& ModuloDatos::diseno(const DefinicionProveedor& def) {
    // One design per provider, cached by the definition's address until liberar.
    auto it = disenos_.find(&def);
    if (it != disenos_.end())
        return *it->second;
    // The design follows the output of the provider's own statement, so its column i is output
    // column i of that statement, which leer relies on.
    const db::RowLayout& salida = sentencia(def, def.sql, false).outputs();
    const std::set<std::string> almacenadas = columnasAlmacenadas(def.tabla);
    // The primary key is read only when the provider names no keys of its own.
    const std::vector<std::string> pk =
        def.claves.empty() ? clavePrimaria(def.tabla) : std::vector<std::string>{};
    auto d = std::make_unique<Diseno>();
    for (const auto& info : salida.columns()) {
        Columna c;
        c.info = info;
        const std::string nombre = mayusculas(info.name);
        // A column counts as the table's own only if it comes from the provider's table, is stored
        // and has a plain identifier as its field name, since that name is spliced into SQL text.
        c.propia = info.relation == def.tabla && almacenadas.count(info.field) > 0 &&
                   esIdentificador(info.field);
        c.escribible = c.propia && !contiene(def.soloLectura, nombre);
        // Named keys match the output name, while the primary key matches the source field: a
        // column selected as ID AS CODIGO matches a claves entry "CODIGO" or a primary key on ID.
        c.clave = c.propia && (def.claves.empty() ? contiene(pk, mayusculas(info.field))
                                                  : contiene(def.claves, nombre));
        // With compararTodas false only key columns, plus those in compararTambien, are compared;
        // with it true every own non-blob column is compared.
        c.comparar = (def.compararTodas ? c.propia && !info.isBlob() : c.clave) ||
                     contiene(def.compararTambien, nombre);
        // emplace keeps the first column of a repeated name, so buscar finds the first.
        d->indice.emplace(nombre, d->columnas.size());
        d->columnas.push_back(std::move(c));
    }
    auto& ref = *d;
    disenos_.emplace(&def, std::move(d));
    return ref;
}

std::string ModuloDatos::leer(const Peticion& p, std::size_t maximoRespuesta) {
    const DefinicionProveedor* def = proveedor(p.proveedor);
    if (!def)
        throw ErrorServicio(TipoError::Peticion,
                            "Proveedor desconocido: " + p.proveedor + " en " + clase_);
    // A commandText from the client replaces the provider's SQL and goes through the client checks
    // in entrada.
    const bool delCliente = p.textoComando.has_value();
    const std::string& sql = delCliente ? *p.textoComando : def->sql;
    if (sql.empty())
        throw ErrorServicio(
            TipoError::Peticion,
            "El proveedor " + def->nombre + " no tiene sentencia propia: envíela en commandText");
    db::Statement* st = nullptr;
    try {
        // A design is built only for a provider's own SQL on a table; client SQL and providers
        // without a table report no keys and every column read-only.
        const Diseno* d = def->tabla.empty() || delCliente ? nullptr : &diseno(*def);
        Sentencia& e = entrada(*def, sql, delCliente);
        st = e.st.get();
        // The cached statement still holds the last request's parameters, so they are cleared
        // before the new ones are set.
        st->clearParams();
        for (const auto& [nombre, valor] : p.parametros) {
            const std::string n = mayusculas(nombre);
            // Parameter names are upper-cased; a name used at several positions is converted for
            // the type of its first one.
            const std::vector<unsigned> posiciones = st->paramPositions(n);
            if (posiciones.empty())
                throw ErrorServicio(TipoError::Peticion, "La sentencia de " + def->nombre +
                                                             " no tiene el parámetro " + nombre);
            st->setParam(n, convertir(st->inputs().column(posiciones.front()), valor, nombre));
        }
        auto& cache = e.cabecera;
        const db::RowLayout& salida = st->outputs();
        // The columns array depends only on the statement, so it is built once per cached
        // statement and reused.
        if (cache.empty()) {
            EscritorJson c;
            c.crudo("[");
            for (unsigned i = 0; i < salida.size(); ++i) {
                const auto& info = salida.column(i);
                const Columna* col = d ? &d->columnas[i] : nullptr;
                if (i > 0)
                    c.crudo(",");
                c.crudo("{").clave("name").cadena(info.name);
                c.crudo(",").clave("type").cadena(info.typeName());
                // size is in characters for non-blob text and in bytes otherwise.
                c.crudo(",").clave("size").entero(info.isText() && !info.isBlob() ? info.maxChars()
                                                                                  : info.length);
                c.crudo(",").clave("scale").entero(info.scale);
                if (info.isBlob())
                    c.crudo(",").clave("subType").entero(info.subType);
                c.crudo(",").clave("nullable").logico(info.nullable);
                c.crudo(",").clave("key").logico(col && col->clave);
                c.crudo(",").clave("readOnly").logico(!col || !col->escribible);
                c.crudo(",").clave("origin").cadena(
                    info.relation.empty() ? std::string() : info.relation + "." + info.field);
                c.crudo("}");
            }
            c.crudo("]");
            cache = std::move(c.texto());
        }
        EscritorJson w;
        // The buffer starts at the last reply's size plus 64, capped at 64 KiB: 1064 bytes after a
        // 1000-byte reply, 65536 after a 1 MiB one.
        w.texto().reserve(std::min<std::size_t>(e.ultimaRespuesta + 64, 64u << 10));
        w.crudo("{\"id\":").crudo(p.id).crudo(",\"ok\":true,\"columns\":").crudo(cache);
        w.crudo(",\"rows\":[");
        // Whether text cells need Windows-1252 conversion is read once per reply, not per cell.
        const bool windows1252 = st->database().convertsText();
        st->openCursor();
        bool primera = true;
        while (st->fetch()) {
            w.crudo(primera ? "[" : ",[");
            primera = false;
            for (unsigned i = 0; i < salida.size(); ++i) {
                if (i > 0)
                    w.crudo(",");
                escribirCelda(w, *st, salida, i, windows1252);
            }
            w.crudo("]");
            // The limit is checked after each complete row, so the reply can pass it by one row
            // before the cursor is closed and the request fails.
            if (w.size() > maximoRespuesta) {
                st->closeCursor();
                // This error is not a db::Error, so it leaves without going through the handler
                // below.
                throw ErrorServicio(TipoError::Limite, "Las filas de " + def->nombre +
                                                           " superan el límite de los mensajes (" +
                                                           std::to_string(maximoRespuesta) +
                                                           " bytes)");
            }
        }
        w.crudo("]}");
        // Kept to size the buffer of the next reply from this statement.
        e.ultimaRespuesta = w.size();
        return std::move(w.texto());
    } catch (const db::Error& e) {
        // The cursor is closed if still open, ignoring a failure to close, so the cached statement
        // can be opened again.
        if (st && st->cursorOpen()) {
            try {
                st->closeCursor();
            } catch (const db::Error&) {
            }
        }
        errorBaseDatos(e);
    }
}

std::string ModuloDatos::aplicarCambio(const DefinicionProveedor& def, const Diseno& d,
                                       const Cambio& c) {
    // Written values become parameters V0, V1 and so on, in the order the client sent them.
    std::vector<std::pair<std::string, db::Value>> params;
    // name = :Vn pairs of the values to write
    std::vector<std::string> campos;
    for (const auto& [nombre, valor] : c.valores) {
        const Columna* col = d.buscar(nombre);
        // A name the provider does not return is refused, whereas a returned column that is not
        // writable is skipped quietly.
        if (!col)
            throw ErrorServicio(TipoError::Peticion, def.nombre + " no tiene la columna " + nombre);
        if (!col->escribible)
            continue;  // joined, computed and read-only columns are never written
        const std::string p = "V" + std::to_string(params.size());
        campos.push_back(col->info.field);
        params.emplace_back(p, convertir(col->info, valor));
    }
    // The row to change: the matching columns as they were read. Columns of
    // the table itself go into the WHERE clause; the others are compared
    // with the row as the provider reads it.
    std::string donde;
    std::vector<std::pair<const Columna*, const db::Value*>> ajenas;
    const db::Value* valorClave = nullptr;
    // primerAnterior marks where the old values start in params: with two written values V0 and
    // V1, the first old value becomes O2.
    const std::size_t primerAnterior = params.size();
    // An insertion matches no existing row, so it needs no old values.
    if (c.accion != Cambio::Accion::Insertar) {
        bool alguna = false;
        for (const auto& col : d.columnas) {
            if (!col.comparar)
                continue;
            alguna = true;
            // The old value is found by output name, case-insensitively; every compared column
            // must have one.
            const auto it = std::find_if(c.anteriores.begin(), c.anteriores.end(), [&](auto& a) {
                return mayusculas(a.first) == mayusculas(col.info.name);
            });
            if (it == c.anteriores.end())
                throw ErrorServicio(TipoError::Peticion, "A \"old\" le falta " + col.info.name +
                                                             ", que identifica la fila");
            // valorClave is the first key column among the compared ones, which comprobarFilaLeida
            // uses to re-read the row.
            if (col.clave && !valorClave)
                valorClave = &it->second;
            // Columns not of the table cannot go into the WHERE clause; they are checked by
            // re-reading the row instead.
            if (!col.propia) {
                ajenas.emplace_back(&col, &it->second);
                continue;
            }
            donde += donde.empty() ? " WHERE " : " AND ";
            // A null old value matches with IS NULL, since = never matches null.
            if (it->second.isNull()) {
                donde += col.info.field + " IS NULL";
            } else {
                const std::string p = "O" + std::to_string(params.size());
                donde += col.info.field + " = :" + p;
                params.emplace_back(p, convertir(col.info, it->second));
            }
        }
        // At least one compared column must belong to the table, so the WHERE clause never stays
        // empty.
        if (!alguna || donde.empty())
            throw ErrorServicio(
                TipoError::Peticion,
                def.nombre + " no devuelve ninguna columna que identifique la fila");
    }

    std::string sql;
    std::vector<const Columna*> devueltas;
    switch (c.accion) {
        case Cambio::Accion::Insertar: {
            if (campos.empty()) {
                // With no writable value the row is inserted with its defaults.
                sql = "INSERT INTO " + def.tabla + " DEFAULT VALUES";
            } else {
                std::string valores;
                for (std::size_t i = 0; i < campos.size(); ++i)
                    valores += (i ? ", :" : ":") + params[i].first;
                sql =
                    "INSERT INTO " + def.tabla + " (" + unir(campos) + ") VALUES (" + valores + ")";
            }
            // The key columns are returned from the insert, so the client gets the key values the
            // database stored.
            std::vector<std::string> ret;
            for (const auto& col : d.columnas)
                if (col.clave) {
                    devueltas.push_back(&col);
                    ret.push_back(col.info.field);
                }
            if (!ret.empty())
                sql += " RETURNING " + unir(ret);
            break;
        }
        case Cambio::Accion::Modificar: {
            if (campos.empty()) {
                // Nothing of this table changes, but the row must still be there as read.
                sql = "SELECT 1 FROM " + def.tabla + donde;
                break;
            }
            std::string set;
            for (std::size_t i = 0; i < campos.size(); ++i)
                set += (i ? ", " : "") + campos[i] + " = :" + params[i].first;
            sql = "UPDATE " + def.tabla + " SET " + set + donde;
            break;
        }
        case Cambio::Accion::Borrar:
            sql = "DELETE FROM " + def.tabla + donde;
            break;
    }

    // The provider chooses whether a locked row is waited for or fails at once.
    db::Transaction& tr = def.esperarBloqueos ? *escrituraWait_ : *escrituraNowait_;
    try {
        // The joined columns are checked on the same transaction before the change, so a mismatch
        // rolls it back with nothing written.
        if (!ajenas.empty())
            comprobarFilaLeida(def, tr, valorClave, ajenas);
        EscritorJson w;
        {
            db::Statement st(conexion_->database, tr, sql);
            const bool soloComprobar = c.accion == Cambio::Accion::Modificar && campos.empty();
            // The check SELECT names only old values, so it binds the parameters from
            // primerAnterior on.
            for (std::size_t i = soloComprobar ? primerAnterior : 0; i < params.size(); ++i)
                st.setParam(params[i].first, params[i].second);
            bool encontrada = true;
            if (soloComprobar) {
                st.openCursor();
                encontrada = st.fetch();
                if (encontrada)
                    st.closeCursor();
            } else {
                st.execute();
                // An update or delete that touched no row means the old values no longer match and
                // is a conflict; an insert always counts as found.
                encontrada = c.accion == Cambio::Accion::Insertar || st.affectedRows() > 0;
            }
            if (!encontrada)
                throw ErrorServicio(TipoError::Conflicto,
                                    "Record not found or changed by another user");
            if (devueltas.empty()) {
                w.nulo();
            } else {
                w.crudo("{");
                for (std::size_t i = 0; i < devueltas.size(); ++i) {
                    if (i)
                        w.crudo(",");
                    // The returned object is keyed by output names and valued from the RETURNING
                    // outputs in the same order.
                    w.clave(devueltas[i]->info.name).valor(st.output(static_cast<unsigned>(i)));
                }
                w.crudo("}");
            }
        }
        // The statement ends with its block before the commit; each change is committed on its
        // own.
        tr.commit();
        return std::move(w.texto());
    } catch (...) {
        try {
            if (tr.active())
                tr.rollback();
        } catch (const db::Error&) {
        }
        throw;
    }
}

void ModuloDatos::comprobarFilaLeida(
    const DefinicionProveedor& def, db::Transaction& tr, const db::Value* valorClave,
    const std::vector<std::pair<const Columna*, const db::Value*>>& ajenas) {
    // The check needs the provider's row parameter and a non-null key among the old values;
    // missing either is the request's error.
    if (def.parametroFila.empty() || !valorClave || valorClave->isNull())
        throw ErrorServicio(TipoError::Peticion,
                            def.nombre + " no puede comparar la fila: falta su clave en \"old\"");
    // The provider's own SQL reads the row by its key on the write transaction, so it sees the row
    // as the change will.
    db::Statement st(conexion_->database, tr, def.sql);
    st.setParam(def.parametroFila, *valorClave);
    st.openCursor();
    // No row, or one joined value that differs, is a conflict just as a change that touched
    // nothing is.
    bool igual = st.fetch();
    if (igual) {
        for (const auto& [col, enviado] : ajenas)
            if (!mismoValor(col->info, st.value(col->info.name), *enviado)) {
                igual = false;
                break;
            }
        st.closeCursor();
    }
    if (!igual)
        throw ErrorServicio(TipoError::Conflicto, "Record not found or changed by another user");
}

std::string ModuloDatos::aplicarSinEfecto(const DefinicionProveedor& def, const Peticion& p) {
    // The provider's columns are all computed: nothing is written, but every
    // change is checked for form as any other.
    const db::RowLayout* salida = nullptr;
    try {
        // Only the output columns are needed; a database error while preparing ends the whole
        // request.
        salida = &sentencia(def, def.sql, false).outputs();
    } catch (const db::Error& e) {
        errorBaseDatos(e);
    }
    std::size_t hechos = 0;
    for (const Cambio& c : p.cambios) {
        // A failure reports applied and index both equal to hechos: if the third change fails,
        // applied is 2 and index is 2.
        const auto fallo = [&](TipoError tipo, const std::string& mensaje) {
            return respuestaError(
                p.id, tipo, mensaje, 0,
                ",\"applied\":" + std::to_string(hechos) + ",\"index\":" + std::to_string(hechos));
        };
        // Deletions are refused; insertions and modifications pass when every name they use
        // exists.
        if (c.accion == Cambio::Accion::Borrar)
            return fallo(TipoError::Peticion, def.nombre + " no tiene filas que se puedan borrar");
        for (const auto* lista : {&c.valores, &c.anteriores})
            for (const auto& [nombre, valor] : *lista) {
                bool existe = false;
                for (const auto& info : salida->columns())
                    existe = existe || mayusculas(info.name) == mayusculas(nombre);
                if (!existe)
                    return fallo(TipoError::Peticion,
                                 def.nombre + " no tiene la columna " + nombre);
            }
        ++hechos;
    }
    // Each accepted change returns null, so three changes give [null,null,null].
    std::string devueltos;
    for (std::size_t i = 0; i < hechos; ++i)
        devueltos += i ? ",null" : "null";
    return "{\"id\":" + p.id + ",\"ok\":true,\"applied\":" + std::to_string(hechos) +
           ",\"returned\":[" + devueltos + "]}";
}

std::string ModuloDatos::aplicar(const Peticion& p) {
    const DefinicionProveedor* def = proveedor(p.proveedor);
    if (!def)
        throw ErrorServicio(TipoError::Peticion,
                            "Proveedor desconocido: " + p.proveedor + " en " + clase_);
    // Providers whose changes have no effect are only checked, before a table is needed.
    if (def->cambiosSinEfecto)
        return aplicarSinEfecto(*def, p);
    if (def->tabla.empty())
        throw ErrorServicio(TipoError::Peticion,
                            "El proveedor " + def->nombre + " no admite cambios");
    const Diseno* d = nullptr;
    try {
        // A database error here leaves as an exception, not as an error reply.
        d = &diseno(*def);
    } catch (const db::Error& e) {
        errorBaseDatos(e);
    }
    EscritorJson devueltos;
    std::size_t hechos = 0;
    // Each change commits on its own: if the third fails, the first two stay written and the reply
    // carries applied 2 and index 2.
    for (const Cambio& c : p.cambios) {
        try {
            const std::string r = aplicarCambio(*def, *d, c);
            devueltos.crudo(hechos ? "," : "").crudo(r);
            ++hechos;
        } catch (const db::Error& e) {
            return respuestaError(
                p.id, TipoError::BaseDatos, e.what(), e.code(),
                ",\"applied\":" + std::to_string(hechos) + ",\"index\":" + std::to_string(hechos));
        } catch (const ErrorServicio& e) {
            return respuestaError(
                p.id, e.tipo(), e.what(), e.codigo(),
                ",\"applied\":" + std::to_string(hechos) + ",\"index\":" + std::to_string(hechos));
        }
    }
    // Returned values follow the order of the changes: the key object of each insert and null for
    // the others.
    return "{\"id\":" + p.id + ",\"ok\":true,\"applied\":" + std::to_string(hechos) +
           ",\"returned\":[" + devueltos.texto() + "]}";
}

}  // namespace ledra::service
