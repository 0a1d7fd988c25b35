/*
 * Moves an installation copied from a Windows server onto this machine. AnalizarMigracion reads
 * the copied administrator database and the optional registry export, finds each year database,
 * document database, shared folder and registry path inside the copy, and checks each one into a
 * report of old and new locations. AplicarMigracion copies the good files into the data folder,
 * rewrites their locations in a copy of the administrator database, checks that each moved
 * database opens through the server, and writes the settings, switching the administrator database
 * and the settings into place with renames at the end. A JSON journal in .migracion records the
 * copied files and whether the switch happened, so DeshacerMigracion can undo a failed or finished
 * move, and file fingerprints keep files changed since the move from being lost.
 */
#include "cli/migracion.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "admin/data/ubicaciones.h"
#include "admin/data/ubicaciones_windows.h"
#include "admin/users/logins_servidor.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"
#include "platform/system/fichero_atomico.h"
#include "platform/system/registro_formato.h"

namespace fs = std::filesystem;

namespace ledra::cli {

namespace {

// The journal file inside the journal folder. Its presence alone means a move is being prepared or
// has been done.
constexpr const char* kDiario = "diario.json";
// The administrator database and the settings file as they were before the move, kept in the
// journal folder so an undo can put them back.
constexpr const char* kAdminAntes = "AdministradorLedra7SQL.GDB.antes";
constexpr const char* kRegistroAntes = "registro.antes";
// The on-disk structure this Firebird opens.
constexpr int kOdsMayor = 12;

// Case folding through QString, so names compare equal across case, accented letters included.
std::string Plegar(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()))
        .toCaseFolded()
        .toStdString();
}

// Removes the trailing spaces and NUL bytes that fixed-length columns may carry, and leading
// spaces too.
std::string Recortado(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
        s.pop_back();
    while (!s.empty() && s.front() == ' ')
        s.erase(s.begin());
    return s;
}

// A NULL column reads as an empty string.
std::string Texto(const db::Value& v) {
    return v.isNull() ? std::string() : Recortado(v.asString());
}

// The whole file as raw bytes. A file that cannot be opened gives an empty string.
std::string Leer(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// The folders and file name of a Windows location, without host and drive.
std::vector<std::string> Partes(std::string_view ubicacion) {
    std::string texto(ubicacion);
    // A UNC location "\\host\share\..." is first turned into a server location when
    // RutaServidorAdministrador recognizes it; otherwise it is split as it stands.
    if (texto.starts_with("\\\\")) {
        if (auto s = RutaServidorAdministrador(texto))
            texto = *s;
    }
    Ubicacion u = DividirUbicacion(texto);
    std::string ruta = u.ruta;
    // Drops a drive letter. A path "C:\Datos\EMP1\A.GDB" yields {"Datos", "EMP1", "A.GDB"}, and
    // doubled separators give no empty parts.
    if (ruta.size() >= 2 && ruta[1] == ':' && std::isalpha(static_cast<unsigned char>(ruta[0])))
        ruta.erase(0, 2);
    std::vector<std::string> partes;
    std::string parte;
    for (char c : ruta) {
        if (c == '\\' || c == '/') {
            if (!parte.empty())
                partes.push_back(std::move(parte));
            parte.clear();
        } else {
            parte += c;
        }
    }
    if (!parte.empty())
        partes.push_back(std::move(parte));
    return partes;
}

// The entry of carpeta named nombre, any case (the exact spelling first).
std::optional<fs::path> Entrada(const fs::path& carpeta, const std::string& nombre) {
    std::error_code ec;
    // The exact name is tried first, which needs no scan. Otherwise the folder is scanned for a
    // case-folded match, and the first match in directory order wins. An unreadable folder gives
    // nothing.
    if (fs::exists(carpeta / nombre, ec))
        return carpeta / nombre;
    const std::string buscado = Plegar(nombre);
    for (fs::directory_iterator it(carpeta, ec), fin; !ec && it != fin; it.increment(ec)) {
        if (Plegar(it->path().filename().string()) == buscado)
            return it->path();
    }
    return std::nullopt;
}

// The first 20 bytes of a database: page type 1 (the header page), and the
// structure version at offset 18 (its top bit marks Firebird's numbering).
struct Cabecera {
    bool esBaseDatos = false;
    int odsMayor = 0;
};

Cabecera LeerCabecera(const fs::path& fichero) {
    std::ifstream f(fichero, std::ios::binary);
    unsigned char b[20] = {};
    // Fewer than 20 bytes, or a first byte other than 1, means this is not a database.
    if (!f.read(reinterpret_cast<char*>(b), sizeof b) || b[0] != 1)
        return {};
    // The page size is little-endian in bytes 16 and 17 and must be a power of two from 1024 to
    // 65536: bytes 0x00 0x20 give 8192, which passes, while 0x00 0x30 give 12288, which fails.
    const int pagina = b[16] | b[17] << 8;
    if (pagina < 1024 || pagina > 65536 || (pagina & (pagina - 1)) != 0)
        return {};
    // Bytes 0x0C 0x80 read as 0x800C, and masking the top bit leaves 12.
    return {true, (b[18] | b[19] << 8) & 0x7FFF};
}

// Checks a database file of the copy; opened embedded, read only.
void ComprobarBase(UbicacionMigrada& u, const DatosMigracion& d, const std::string& empresa,
                   const std::string& ejercicio, bool contable) {
    // The checks run in order: header, then structure version, then a read-only open. The first
    // one that fails sets estado and detalle and returns.
    const Cabecera c = LeerCabecera(u.encontrado);
    if (!c.esBaseDatos) {
        u.estado = EstadoUbicacion::NoEsBaseDatos;
        u.detalle =
            "no es una base de datos de Firebird: copie otra vez el fichero desde el "
            "servidor Windows (con el servicio de Firebird parado) o haga allí una copia "
            "de seguridad";
        return;
    }
    if (c.odsMayor != kOdsMayor) {
        u.estado = EstadoUbicacion::OdsDistinto;
        u.detalle = "estructura en disco " + std::to_string(c.odsMayor) +
                    ", que este Firebird no abre: haga en el servidor Windows una copia de "
                    "seguridad (gbak -b), restáurela aquí (gbak -c) en lugar de este fichero y "
                    "vuelva a ejecutar la orden";
        // A backup already made there, beside the file.
        std::error_code ec;
        // Only looks beside the file for a .fbk or .gbk with the same stem, ignoring case, to name
        // it in detalle; the first one found wins.
        for (fs::directory_iterator it(u.encontrado.parent_path(), ec), fin; !ec && it != fin;
             it.increment(ec)) {
            const std::string ext = Plegar(it->path().extension().string());
            if (Plegar(it->path().stem().string()) == Plegar(u.encontrado.stem().string()) &&
                (ext == ".fbk" || ext == ".gbk")) {
                u.detalle += " (la copia " + it->path().string() + " ya está al lado)";
                break;
            }
        }
        return;
    }
    try {
        // Opened by its file path with no server prefix, using the credentials given for the move.
        db::Database bd(u.encontrado.string(), d.credenciales.ParametrosConexion());
        bd.open();
        // A read-only nowait transaction: it writes nothing and fails rather than waits on a lock.
        db::Transaction tr(bd, {"read_committed", "rec_version", "nowait", "read"});
        if (contable) {
            // The company's own row shows whether the file belongs to the expected company and
            // year.
            db::Statement q(bd, tr, "SELECT FIRST 1 NOMBRE_EMP, EJERCICIO_EMP FROM EMPRESAS");
            q.openCursor();
            if (!q.fetch()) {
                u.estado = EstadoUbicacion::NoContable;
                u.detalle = "la base de datos no tiene la fila de su empresa";
                return;
            }
            const std::string nombre = Texto(q.value(0u)), anio = Texto(q.value(1u));
            // A mismatch needs a value on both sides. An empty year or name in the database, or an
            // empty expected company, passes. Years compare exactly and names compare case-folded.
            if ((!anio.empty() && anio != ejercicio) ||
                (!nombre.empty() && !empresa.empty() && Plegar(nombre) != Plegar(empresa))) {
                u.estado = EstadoUbicacion::OtraEmpresa;
                u.detalle = "es de \"" + nombre + "\" " + anio + ", no de \"" + empresa + "\" " +
                            ejercicio + ": compruebe qué fichero es el de este ejercicio";
                return;
            }
        } else {
            // any database answers this: it shows the file really opens
            db::Statement q(bd, tr, "SELECT 1 FROM RDB$DATABASE");
            q.openCursor();
            q.fetch();
        }
        tr.commit();
    } catch (const db::Error& e) {
        // An error that names EMPRESAS during the accounting check means that table is missing, so
        // the file is reported as not an accounting database; any other error means the file does
        // not open.
        const bool contableFalta =
            contable && std::string(e.what()).find("EMPRESAS") != std::string::npos;
        u.estado = contableFalta ? EstadoUbicacion::NoContable : EstadoUbicacion::NoAbre;
        u.detalle = (contableFalta ? "no es una base de datos de contabilidad: " : "no se abre: ") +
                    std::string(e.what());
        return;
    }
    u.estado = EstadoUbicacion::Correcta;
    u.detalle = (contable ? "de " + empresa + " " + ejercicio + ", " : std::string()) +
                "se abre, estructura en disco " + std::to_string(c.odsMayor);
}

// Purely textual, with no access to the disk.
fs::path Relativa(const fs::path& p, const fs::path& base) {
    return p.lexically_relative(base);
}

// With a server configured, the location takes the "server:/path" form and is opened through that
// server; otherwise it is the bare local path.
std::string Ubicar(const DatosMigracion& d, const fs::path& destino) {
    return d.servidor.empty() ? destino.string() : d.servidor + ":" + destino.string();
}

// A year's database or the document database found and checked.
UbicacionMigrada Base(const DatosMigracion& d, std::string que, std::string tabla, long long id,
                      const std::string& antes, const std::string& empresa,
                      const std::string& ejercicio, bool contable) {
    UbicacionMigrada u;
    u.que = std::move(que);
    u.tabla = std::move(tabla);
    u.id = id;
    u.antes = antes;
    // The old Windows location is matched inside the copy. The destination keeps the file's place
    // relative to origen under carpetaDatos, so origen/Datos/A.GDB goes to
    // carpetaDatos/Datos/A.GDB.
    const auto f = BuscarEnCopia(d.origen, antes);
    if (!f || !fs::is_regular_file(*f)) {
        u.estado = EstadoUbicacion::NoEncontrada;
        u.detalle = "no está en la copia: copie el fichero desde el servidor Windows dentro de " +
                    d.origen.string() + " y vuelva a ejecutar la orden";
        return u;
    }
    u.encontrado = *f;
    u.destino = d.carpetaDatos / Relativa(*f, d.origen);
    u.despues = Ubicar(d, u.destino);
    ComprobarBase(u, d, empresa, ejercicio, contable);
    // A location with any problem gets no new value and no destination, so AplicarMigracion
    // neither copies it nor rewrites its row.
    if (u.estado != EstadoUbicacion::Correcta) {
        u.despues.clear();  // it stays as it is
        u.destino.clear();
    }
    return u;
}

// True for a UNC path, or for a drive letter followed by a colon and a backslash after any server
// part: "C:\x" counts, "C:x" and "abc" do not.
bool PareceRutaWindows(std::string_view v) {
    if (v.starts_with("\\\\"))
        return true;
    const std::string_view r = DividirUbicacion(v).ruta;
    return r.size() >= 3 && std::isalpha(static_cast<unsigned char>(r[0])) && r[1] == ':' &&
           r[2] == '\\';
}

// The key here of a key of the export: without the root and WOW6432Node.
std::optional<std::string> ClaveAqui(std::string clave) {
    // Searches the folded key, so any case matches, but cuts from the original text so the key
    // keeps its spelling. Everything before the fixed segment, such as the root and WOW6432Node,
    // is dropped. A key without that segment gives nothing and its values are skipped.
    const std::string plegada = Plegar(clave);
    const auto p = plegada.find("vantor\\");
    if (p == std::string::npos)
        return std::nullopt;
    return "Software\\" + clave.substr(p);
}

void ValoresRegistro(const DatosMigracion& d, const fs::path& carpetaAdmin, InformeMigracion& inf) {
    const DocumentoRegistro doc = DocumentoRegistro::Analizar(Leer(*d.exportacion));
    for (const auto& e : doc.Valores()) {
        const auto clave = ClaveAqui(e.clave);
        if (!clave)
            continue;
        UbicacionMigrada u;
        u.que = "registro " + *clave + "\\" + e.nombre;
        u.tabla = "registro";
        // Joins the key and the value name with a newline; AplicarMigracion splits them again at
        // the first newline.
        u.clave = *clave + '\n' + e.nombre;
        // An integer is carried over unchanged and also kept in entero, so it is written back as
        // an integer and not as text.
        if (const auto* n = std::get_if<std::int32_t>(&e.valor)) {
            u.antes = u.despues = std::to_string(*n);
            u.esValor = true;
            u.entero = *n;
            u.estado = EstadoUbicacion::Correcta;
            u.detalle = "se copia como está";
        } else if (const auto* s = std::get_if<std::string>(&e.valor)) {
            u.antes = *s;
            // A value named "servidor", in any case, becomes this machine's server when one was
            // given.
            if (Plegar(e.nombre) == "servidor" && !d.servidor.empty()) {
                u.despues = d.servidor;
                u.estado = EstadoUbicacion::Correcta;
                u.detalle = "el servidor de aquí";
            } else if (!PareceRutaWindows(*s)) {
                u.despues = *s;
                u.esValor = true;
                u.estado = EstadoUbicacion::Correcta;
                u.detalle = "se copia como está";
            } else if (const auto f = BuscarEnCopia(d.origen, *s)) {
                u.encontrado = *f;
                u.esCarpeta = fs::is_directory(*f);
                const bool servidor = DividirUbicacion(*s).EsServidor() || s->starts_with("\\\\");
                // The folder that held the copied administrator database maps to this program
                // folder. Every other path keeps its place relative to origen under carpetaDatos.
                fs::path aqui = *f == carpetaAdmin ? d.carpetaPrograma
                                                   : d.carpetaDatos / Relativa(*f, d.origen);
                // Only files outside the administrator's folder get a destino and are copied.
                // Folders, and paths into the program folder, are only pointed at.
                if (*f != carpetaAdmin && !u.esCarpeta)
                    u.destino = aqui;
                // The server form is used only when the original value named a server or was a UNC
                // path.
                u.despues = servidor ? Ubicar(d, aqui) : aqui.string();
                u.estado = EstadoUbicacion::Correcta;
                u.detalle = "encontrada en la copia";
                // A file to be copied that is a database of another structure version is flagged,
                // so it is not moved.
                if (!u.destino.empty()) {
                    const Cabecera c = LeerCabecera(*f);
                    if (c.esBaseDatos && c.odsMayor != kOdsMayor) {
                        u.estado = EstadoUbicacion::OdsDistinto;
                        u.detalle = "estructura en disco " + std::to_string(c.odsMayor) +
                                    " que este Firebird no abre: copia de seguridad allí, "
                                    "restaurada aquí";
                    }
                }
            } else {
                u.estado = EstadoUbicacion::NoEncontrada;
                u.detalle =
                    "no está en la copia: cópielo desde el equipo Windows o ajuste el "
                    "valor a mano después";
            }
        } else {
            continue;  // binary values are not carried over
        }
        inf.ubicaciones.push_back(std::move(u));
    }
}

// Searches below origen for the administrator file by its folded name and prefers the path with
// the fewest components. Among equally shallow ones the first found stays. Entries more than three
// levels below the top are neither checked nor descended into.
std::optional<fs::path> AdministradorEnCopia(const fs::path& origen) {
    const std::string nombre = Plegar(kFicheroAdministrador);
    std::optional<fs::path> mejor;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(origen, ec), fin; !ec && it != fin; it.increment(ec)) {
        if (it.depth() > 3) {
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file() && Plegar(it->path().filename().string()) == nombre &&
            (!mejor || std::distance(it->path().begin(), it->path().end()) <
                           std::distance(mejor->begin(), mejor->end())))
            mejor = it->path();
    }
    return mejor;
}

// --- the journal ----------------------------------------------------------

struct Diario {
    std::string estado;  // "preparando" or "hecha"
    std::string administrador;
    bool administradorPrevio = false;
    std::string registro;
    bool registroPrevio = false;
    // The destination files the move creates. An undo removes them, and only them.
    std::vector<std::string> copiados;
    // Size and modification time of each file the move left (the copies and
    // the administrator database) when it finished: a file that differs at
    // --undo was used since, and is kept aside rather than lost.
    std::map<std::string, std::string> huellas;
};

// The fingerprint is "size:seconds.nanoseconds" of the modification time, so a size of 4096 with
// 12 s and 5 ns gives "4096:12.5". A file that cannot be stat-ed gives an empty string.
std::string Huella(const fs::path& p) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0)
        return {};
    return std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec);
}

void GuardarDiario(const fs::path& carpeta, const Diario& d) {
    QJsonObject o;
    o["estado"] = QString::fromStdString(d.estado);
    o["administrador"] = QString::fromStdString(d.administrador);
    o["administradorPrevio"] = d.administradorPrevio;
    o["registro"] = QString::fromStdString(d.registro);
    o["registroPrevio"] = d.registroPrevio;
    QJsonArray a;
    for (const auto& c : d.copiados)
        a.append(QString::fromStdString(c));
    o["copiados"] = a;
    QJsonObject h;
    for (const auto& [f, v] : d.huellas)
        h[QString::fromStdString(f)] = QString::fromStdString(v);
    o["huellas"] = h;
    // A failure to write the journal throws ErrorMigracion, so a move never goes ahead without its
    // journal.
    const auto r =
        EscribirFicheroAtomico(carpeta / kDiario, QJsonDocument(o).toJson().toStdString());
    if (!r)
        throw ErrorMigracion("no se pudo escribir el diario de la migración: " + r.error);
}

std::optional<Diario> LeerDiario(const fs::path& carpeta) {
    // No journal file means no migration. Missing fields, or text that does not parse, read as
    // empty strings and false.
    if (!fs::exists(carpeta / kDiario))
        return std::nullopt;
    const QJsonObject o =
        QJsonDocument::fromJson(QByteArray::fromStdString(Leer(carpeta / kDiario))).object();
    Diario d;
    d.estado = o["estado"].toString().toStdString();
    d.administrador = o["administrador"].toString().toStdString();
    d.administradorPrevio = o["administradorPrevio"].toBool();
    d.registro = o["registro"].toString().toStdString();
    d.registroPrevio = o["registroPrevio"].toBool();
    for (const auto& v : o["copiados"].toArray())
        d.copiados.push_back(v.toString().toStdString());
    const QJsonObject h = o["huellas"].toObject();
    for (auto it = h.begin(); it != h.end(); ++it)
        d.huellas[it.key().toStdString()] = it.value().toString().toStdString();
    return d;
}

void Sincronizar(const fs::path& p) {
    // fsync on a file or a folder, so contents and renames reach the disk before the next step. A
    // path that cannot be opened is skipped.
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Copies origen to destino through a temporary name, with the data
// folder's group and read-write for owner and group.
void CopiarFichero(const fs::path& origen, const fs::path& destino, gid_t grupo) {
    // The data goes first to destino.parcial and is then renamed, so destino only ever appears
    // complete. Only the group changes, since a uid of -1 keeps the owner, and the mode becomes
    // 0660. A .parcial left by an earlier failed run is overwritten.
    const fs::path temporal = destino.string() + ".parcial";
    fs::create_directories(destino.parent_path());
    fs::copy_file(origen, temporal, fs::copy_options::overwrite_existing);
    (void)!::chown(temporal.c_str(), static_cast<uid_t>(-1), grupo);
    fs::permissions(temporal, fs::perms::owner_read | fs::perms::owner_write |
                                  fs::perms::group_read | fs::perms::group_write);
    Sincronizar(temporal);
    fs::rename(temporal, destino);
    // Syncing the folder makes the rename itself durable.
    Sincronizar(destino.parent_path());
}

// Puts a saved file back the same way, through a ".deshacer" name and a rename, keeping no group
// or mode of its own.
void Restaurar(const fs::path& copia, const fs::path& destino) {
    const fs::path temporal = destino.string() + ".deshacer";
    fs::copy_file(copia, temporal, fs::copy_options::overwrite_existing);
    Sincronizar(temporal);
    fs::rename(temporal, destino);
    Sincronizar(destino.parent_path());
}

}  // namespace

bool InformeMigracion::HayProblemas() const {
    return std::any_of(ubicaciones.begin(), ubicaciones.end(),
                       [](const auto& u) { return u.estado != EstadoUbicacion::Correcta; });
}

std::optional<fs::path> BuscarEnCopia(const fs::path& origen, std::string_view ubicacionWindows) {
    // Tries the path from each starting part. For "C:\Datos\Emp\A.GDB" it tries
    // origen/Datos/Emp/A.GDB, then origen/Emp/A.GDB, then origen/A.GDB, and the first that exists
    // wins, so the tree may have been copied from any of its levels.
    const auto partes = Partes(ubicacionWindows);
    for (std::size_t inicio = 0; inicio < partes.size(); ++inicio) {
        std::optional<fs::path> p = origen;
        for (std::size_t i = inicio; p && i < partes.size(); ++i)
            p = Entrada(*p, partes[i]);
        if (p)
            return p;
    }
    return std::nullopt;
}

InformeMigracion AnalizarMigracion(const DatosMigracion& d) {
    InformeMigracion inf;
    const auto admin = AdministradorEnCopia(d.origen);
    if (!admin)
        throw ErrorMigracion("no hay " + std::string(kFicheroAdministrador) + " en " +
                             d.origen.string() +
                             ": copie la carpeta del programa del servidor "
                             "Windows dentro de ella");
    inf.administrador = *admin;
    // The administrator database must be of the structure this Firebird opens before it is opened
    // here.
    if (LeerCabecera(*admin).odsMayor != kOdsMayor)
        throw ErrorMigracion("la base de datos del administrador " + admin->string() +
                             " no es de una estructura que este Firebird abra: haga allí una "
                             "copia de seguridad (gbak -b) y restáurela aquí (gbak -c)");
    db::Database bd(admin->string(), d.credenciales.ParametrosConexion());
    bd.open();
    db::Transaction tr(bd, {"read_committed", "rec_version", "nowait", "read"});
    // The years are read into memory and the administrator database is closed before each year's
    // file is opened and checked.
    struct Fila {
        long long id;
        std::string codigo, nombre, ejercicio, ruta;
    };
    std::vector<Fila> filas;
    {
        db::Statement q(bd, tr,
                        "SELECT J.IDEJERCICIOS, E.CODIGO, E.NOMBRE, J.EJERCICIO, J.RUTA FROM "
                        "EJERCICIOS J JOIN EMPRESAS E ON E.IDEMPRESAS = J.ID_EMPRESAS ORDER BY "
                        "E.CODIGO, J.EJERCICIO");
        q.openCursor();
        while (q.fetch())
            filas.push_back({q.value(0u).asInt(), Texto(q.value(1u)), Texto(q.value(2u)),
                             Texto(q.value(3u)), Texto(q.value(4u))});
    }
    std::vector<std::string> documental, compartida;
    // Both tables are optional. A db::Error while reading one leaves its list empty and the
    // analysis goes on.
    for (const auto& [sql, lista] :
         {std::pair{"SELECT RUTA FROM RUTAGESTIONDOCUMENTAL WHERE RUTA IS "
                    "NOT NULL",
                    &documental},
          std::pair{"SELECT RUTA FROM ACTUALIZACIONCLIENTES WHERE RUTA IS "
                    "NOT NULL",
                    &compartida}}) {
        try {
            db::Statement q(bd, tr, sql);
            q.openCursor();
            while (q.fetch())
                lista->push_back(Texto(q.value(0u)));
        } catch (const db::Error&) {
            // an older administrator database without the table
        }
    }
    tr.commit();
    bd.close();

    // The report lists years first, then document databases, shared folders and registry values;
    // AplicarMigracion walks it in this order.
    for (const auto& f : filas)
        inf.ubicaciones.push_back(Base(d, f.codigo + " " + f.ejercicio, "EJERCICIOS", f.id, f.ruta,
                                       f.nombre, f.ejercicio, true));
    for (const auto& r : documental)
        inf.ubicaciones.push_back(
            Base(d, "gestión documental", "RUTAGESTIONDOCUMENTAL", 0, r, {}, {}, false));
    for (const auto& r : compartida) {
        UbicacionMigrada u;
        u.que = "carpeta compartida";
        u.tabla = "ACTUALIZACIONCLIENTES";
        u.antes = r;
        u.esCarpeta = true;
        // Only a directory found in the copy is accepted. Otherwise the entry keeps its default
        // state and gets only the advice in detalle.
        if (const auto f = BuscarEnCopia(d.origen, r); f && fs::is_directory(*f)) {
            u.encontrado = *f;
            u.destino = d.carpetaDatos / Relativa(*f, d.origen);
            u.despues = u.destino.string();
            u.estado = EstadoUbicacion::Correcta;
            u.detalle = "carpeta encontrada en la copia";
        } else {
            u.detalle =
                "no está en la copia: copie la carpeta desde el servidor Windows dentro "
                "de " +
                d.origen.string();
        }
        inf.ubicaciones.push_back(std::move(u));
    }
    // Registry values are read only from an export. The administrator's folder in the copy is
    // passed so that paths into it map to this program folder.
    if (d.exportacion)
        ValoresRegistro(d, admin->parent_path(), inf);
    return inf;
}

fs::path CarpetaDiario(const fs::path& carpetaPrograma) {
    return carpetaPrograma / ".migracion";
}

// Any state other than "hecha", "preparando" included, counts as a move not finished.
bool HayMigracionSinTerminar(const fs::path& carpetaPrograma) {
    const auto d = LeerDiario(CarpetaDiario(carpetaPrograma));
    return d && d->estado != "hecha";
}

bool HayMigracionHecha(const fs::path& carpetaPrograma) {
    const auto d = LeerDiario(CarpetaDiario(carpetaPrograma));
    return d && d->estado == "hecha";
}

// A file of the finished move that was changed since (its fingerprint
// differs) is kept under another name before it is removed or replaced.
void ApartarSiSeUso(const Diario& d, const std::string& fichero, bool copiar,
                    std::ostream& avance) {
    const auto it = d.huellas.find(fichero);
    // Nothing is kept aside when no fingerprint was recorded for the file, when the file is gone,
    // or when it is unchanged.
    if (it == d.huellas.end() || !fs::exists(fichero) || Huella(fichero) == it->second)
        return;
    const fs::path aparte = fichero + ".tras-migracion";
    // A copy leaves the administrator database in place for the restore or removal that follows. A
    // renamed copy is simply gone, so the remove after it finds nothing.
    if (copiar)
        fs::copy_file(fichero, aparte, fs::copy_options::overwrite_existing);
    else
        fs::rename(fichero, aparte);
    avance << "Cambiado después de la migración; se guarda como " << aparte.string() << "\n";
}

void DeshacerMigracion(const fs::path& carpetaPrograma, std::ostream& avance) {
    const fs::path carpeta = CarpetaDiario(carpetaPrograma);
    const auto d = LeerDiario(carpeta);
    if (!d)
        throw ErrorMigracion("no hay ninguna migración que deshacer en " +
                             carpetaPrograma.string());
    // What was switched goes back: the administrator database first, it is
    // what makes the installation the old one again. Before the switch
    // nothing of the installation was touched (and a user may have written
    // to it since), so it is left alone.
    const bool cambiada = d->estado == "hecha" || fs::exists(carpeta / "administrador.cambiado");
    if (!d->administrador.empty()) {
        // The temporary file of an interrupted run is always removed, whether or not the switch
        // happened.
        fs::remove(d->administrador + ".nueva");
        if (cambiada) {
            ApartarSiSeUso(*d, d->administrador, true, avance);
            // The saved copy is put back, or the file is removed when there was none before the
            // move.
            if (d->administradorPrevio)
                Restaurar(carpeta / kAdminAntes, d->administrador);
            else
                fs::remove(d->administrador);
            avance << "Base de datos del administrador como estaba: " << d->administrador << "\n";
        }
    }
    if (!d->registro.empty()) {
        fs::remove(d->registro + ".nuevo");
        if (cambiada) {
            if (d->registroPrevio)
                Restaurar(carpeta / kRegistroAntes, d->registro);
            else
                fs::remove(d->registro);
            avance << "Ajustes como estaban: " << d->registro << "\n";
        }
    }
    // For each created file, the leftover .parcial is removed, a file changed since the move is
    // renamed aside, and the rest are removed. Only files actually removed are reported.
    for (const auto& c : d->copiados) {
        fs::remove(c + ".parcial");
        ApartarSiSeUso(*d, c, false, avance);
        if (fs::remove(c))
            avance << "Quitado: " << c << "\n";
    }
    // The journal folder goes last, so an undo that throws earlier leaves its journal for the next
    // try.
    fs::remove_all(carpeta);
}

void AplicarMigracion(const DatosMigracion& d, const InformeMigracion& inf, std::ostream& avance) {
    const fs::path carpeta = CarpetaDiario(d.carpetaPrograma);
    // Any journal, finished or not, blocks a new move.
    if (LeerDiario(carpeta))
        throw ErrorMigracion("ya hay una migración en " + carpeta.string() +
                             ": deshágala con --undo antes de hacer otra");
    std::vector<const UbicacionMigrada*> mover;
    // Only good, non-folder locations with a destination are copied as files; the contents of
    // folders are handled separately.
    for (const auto& u : inf.ubicaciones)
        if (u.estado == EstadoUbicacion::Correcta && !u.destino.empty() && !u.esCarpeta)
            mover.push_back(&u);
    // Checked before anything is written: one existing destination file stops the whole move.
    for (const auto* u : mover)
        if (fs::exists(u->destino))
            throw ErrorMigracion(u->que + ": ya hay un fichero en " + u->destino.string() +
                                 "; no se sustituye");

    Diario diario;
    diario.estado = "preparando";
    diario.administrador = (d.carpetaPrograma / kFicheroAdministrador).string();
    diario.administradorPrevio = fs::exists(diario.administrador);
    diario.registro = d.registro.string();
    diario.registroPrevio = fs::exists(d.registro);
    for (const auto* u : mover)
        diario.copiados.push_back(u->destino.string());
    // Only folder files not already present are listed. Files already there are neither
    // overwritten by the copy nor removed by an undo.
    for (const auto& u : inf.ubicaciones)
        if (u.esCarpeta && u.estado == EstadoUbicacion::Correcta && !u.destino.empty())
            for (const auto& e : fs::recursive_directory_iterator(u.encontrado))
                if (e.is_regular_file() &&
                    !fs::exists(u.destino / Relativa(e.path(), u.encontrado)))
                    diario.copiados.push_back(
                        (u.destino / Relativa(e.path(), u.encontrado)).string());

    fs::create_directories(carpeta);
    // The previous administrator database and settings are saved before anything is changed.
    if (diario.administradorPrevio)
        fs::copy_file(diario.administrador, carpeta / kAdminAntes,
                      fs::copy_options::overwrite_existing);
    if (diario.registroPrevio)
        fs::copy_file(d.registro, carpeta / kRegistroAntes, fs::copy_options::overwrite_existing);
    Sincronizar(carpeta / kAdminAntes);
    // The journal is saved as "preparando" before the first copy, so an interrupted run shows up
    // as unfinished and can be undone.
    GuardarDiario(carpeta, diario);

    struct stat st {};
    // Copies take the data folder's group. When stat fails, -1 leaves the group as it is.
    const gid_t grupo =
        ::stat(d.carpetaDatos.c_str(), &st) == 0 ? st.st_gid : static_cast<gid_t>(-1);
    // Names the step in hand for the error message if it fails.
    std::string paso;
    try {
        for (const auto* u : mover) {
            paso = u->que + " (" + u->antes + ")";
            CopiarFichero(u->encontrado, u->destino, grupo);
            avance << "Copiado " << u->que << ": " << u->destino.string() << "\n";
        }
        for (const auto& u : inf.ubicaciones) {
            if (!u.esCarpeta || u.estado != EstadoUbicacion::Correcta || u.destino.empty())
                continue;
            paso = u.que + " (" + u.antes + ")";
            // Recreates the folder tree and copies only the files not already present at the
            // destination.
            for (const auto& e : fs::recursive_directory_iterator(u.encontrado)) {
                const fs::path a = u.destino / Relativa(e.path(), u.encontrado);
                if (e.is_directory())
                    fs::create_directories(a);
                else if (e.is_regular_file() && !fs::exists(a))
                    CopiarFichero(e.path(), a, grupo);
            }
        }

        // The administrator database: the copy's, rewritten in one
        // transaction under a temporary name.
        paso = "base de datos del administrador";
        const fs::path nueva = diario.administrador + ".nueva";
        // The copy's administrator database is edited under ".nueva" beside the live one, which
        // stays untouched until the switch.
        CopiarFichero(inf.administrador, nueva, grupo);
        {
            db::Database bd(nueva.string(), d.credenciales.ParametrosConexion());
            bd.open();
            db::Transaction tr(bd);
            for (const auto& u : inf.ubicaciones) {
                // Registry entries and locations with problems are left out of the database
                // update.
                if (u.estado != EstadoUbicacion::Correcta || u.tabla == "registro")
                    continue;
                paso = u.que + " (" + u.antes + ")";
                std::unique_ptr<db::Statement> s;
                // Years are updated by their id. Other tables are matched on the old RUTA, which
                // updates every row holding that value.
                if (u.tabla == "EJERCICIOS") {
                    s = std::make_unique<db::Statement>(
                        bd, tr, "UPDATE EJERCICIOS SET RUTA = :NUEVA WHERE IDEJERCICIOS = :ID");
                    s->setParam("ID", static_cast<std::int64_t>(u.id));
                } else {
                    s = std::make_unique<db::Statement>(
                        bd, tr, "UPDATE " + u.tabla + " SET RUTA = :NUEVA WHERE RUTA = :ANTES");
                    s->setParam("ANTES", u.antes);
                }
                s->setParam("NUEVA", u.despues);
                s->execute();
                // Zero rows means the location is no longer where the analysis found it. The throw
                // leads to the undo below, before the commit.
                if (s->affectedRows() == 0)
                    throw ErrorMigracion("no se encontró la fila que guarda la ubicación");
            }
            paso = "base de datos del administrador";
            tr.commit();
        }
        Sincronizar(nueva);

        // Every moved year must open through the server before the switch.
        for (const auto* u : mover) {
            // Only databases are opened. The new location may carry the server prefix, so this
            // tests access through the server and not only the file.
            if (u->tabla != "EJERCICIOS" && u->tabla != "RUTAGESTIONDOCUMENTAL")
                continue;
            paso = u->que + " (" + u->despues + ")";
            db::Database bd(u->despues, d.credenciales.ParametrosConexion());
            bd.open();
            bd.close();
            avance << "Se abre por el servidor " << u->que << ": " << u->despues << "\n";
        }

        // This installation's settings with the registry values.
        paso = "ajustes " + d.registro.string();
        // Starts from the current settings file when there is one, otherwise from an empty
        // document, and writes the registry values over it.
        DocumentoRegistro ajustes =
            DocumentoRegistro::Analizar(diario.registroPrevio ? Leer(d.registro) : std::string());
        for (const auto& u : inf.ubicaciones) {
            if (u.tabla != "registro" || u.estado != EstadoUbicacion::Correcta)
                continue;
            const auto salto = u.clave.find('\n');
            const std::string clave = u.clave.substr(0, salto), nombre = u.clave.substr(salto + 1);
            // A value that had an integer in the export is written as an integer; anything else is
            // written as its new text.
            if (u.entero)
                ajustes.Escribir(clave, nombre, *u.entero);
            else
                ajustes.Escribir(clave, nombre, u.despues);
        }
        // Written to ".nuevo" and synced, then switched in by rename after the administrator
        // database.
        const fs::path registroNuevo = d.registro.string() + ".nuevo";
        if (!d.registro.parent_path().empty())
            fs::create_directories(d.registro.parent_path());
        {
            std::ofstream f(registroNuevo, std::ios::binary | std::ios::trunc);
            f << ajustes.Texto();
            if (!f.flush())
                throw ErrorMigracion("no se pudo escribir");
        }
        Sincronizar(registroNuevo);

        // The switch: the administrator database in one rename, then the
        // settings; the journal says the move is done.
        paso = "base de datos del administrador";
        // The marker is written before the rename, so an undo after a crash between the rename and
        // the journal still knows the switch happened.
        std::ofstream(carpeta / "administrador.cambiado").flush();
        // One rename replaces the administrator database, and syncing the program folder makes it
        // durable before the settings are renamed.
        fs::rename(nueva, diario.administrador);
        Sincronizar(d.carpetaPrograma);
        fs::rename(registroNuevo, d.registro);
        diario.estado = "hecha";
        // The fingerprints are taken after the switch; an undo compares the files against them.
        for (const auto& c : diario.copiados)
            diario.huellas[c] = Huella(c);
        diario.huellas[diario.administrador] = Huella(diario.administrador);
        GuardarDiario(carpeta, diario);
        // The marker is removed only after "hecha" has been saved, so at every moment one of the
        // two records the switch.
        fs::remove(carpeta / "administrador.cambiado");
        avance << "Base de datos del administrador cambiada: " << diario.administrador << "\n";
    } catch (const std::exception& e) {
        // The undo's progress lines are discarded; the original failure is what gets reported.
        std::ostringstream nada;
        try {
            DeshacerMigracion(d.carpetaPrograma, nada);
        } catch (const std::exception& deshacer) {
            // The journal is still there: the next run undoes it again.
            throw ErrorMigracion("falló " + paso + ": " + e.what() + ". No se pudo deshacer (" +
                                 deshacer.what() +
                                 "): la próxima ejecución lo deshará antes de empezar.");
        }
        throw ErrorMigracion("falló " + paso + ": " + e.what() +
                             ". La instalación queda como estaba.");
    }
}

void SellarMigracion(const fs::path& carpetaPrograma) {
    const fs::path carpeta = CarpetaDiario(carpetaPrograma);
    auto d = LeerDiario(carpeta);
    if (!d || d->estado != "hecha")
        return;
    // Refreshes every fingerprint to the files' present state. Changes made until now then count
    // as part of the move, and a later undo removes them without keeping them aside. Only a
    // finished move is sealed.
    for (auto& [f, h] : d->huellas)
        h = Huella(f);
    GuardarDiario(carpeta, *d);
}

std::vector<std::string> LoginsQueFaltan(const DatosMigracion& d) {
    std::vector<std::string> usuarios;
    {
        db::Database bd((d.carpetaPrograma / kFicheroAdministrador).string(),
                        d.credenciales.ParametrosConexion());
        // Opened through the server when one is configured, otherwise by its local path.
        if (!d.servidor.empty())
            bd.setLocation(d.servidor + ":" + (d.carpetaPrograma / kFicheroAdministrador).string());
        bd.open();
        db::Transaction tr(bd, {"read_committed", "rec_version", "nowait", "read"});
        db::Statement q(bd, tr, "SELECT USUARIO_USU FROM USUARIOS ORDER BY USUARIO_USU");
        q.openCursor();
        while (q.fetch())
            usuarios.push_back(Texto(q.value(0u)));
        tr.commit();
        // The users are read in both cases, but without a server there are no logins to compare,
        // so the list is empty.
        if (d.servidor.empty())
            return {};
        LoginsServidor logins(bd);
        std::vector<std::string> faltan;
        for (const auto& u : usuarios) {
            // SYSDBA, in any case, and names that EsNombreLogin rejects are skipped. Every other
            // user without a login on the server is returned, in user-name order.
            if (Plegar(u) == "sysdba" || !EsNombreLogin(u))
                continue;
            if (!logins.Existe(u))
                faltan.push_back(u);
        }
        return faltan;
    }
}

}  // namespace ledra::cli
