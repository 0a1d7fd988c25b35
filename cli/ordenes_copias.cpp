// backup, restore, verify: the backups of the years, in generations, each
// verified before an older one goes.
#include <chrono>
#include <filesystem>

#include <unistd.h>

#include "admin/maintenance/cerrojo_base.h"
#include "admin/maintenance/copia_seguridad.h"
#include "admin/maintenance/copia_seguridad_bd.h"
#include "admin/maintenance/ficheros_copia.h"
#include "admin/maintenance/ib_manager.h"
#include "admin/maintenance/limpiar_base_datos.h"
#include "admin/maintenance/usuarios_conectados.h"
#include "cli/generaciones.h"
#include "cli/ordenes.h"
#include "platform/db/error.h"
#include "platform/system/senales_terminacion.h"

namespace fs = std::filesystem;

namespace ledra::cli {

namespace {

// The name of a database's backups: CODE_YEAR for a year of the
// installation (also when given by location), else the file's own name
// with a short stable mark of its whole location, so that two databases of
// one name (every company's 2024.FDB) never share their backups.
std::string NombreCopias(Contexto& c, const CopiaSeguridadBD& copia, const EjercicioInstalacion& e,
                         const std::string& local) {
    if (!e.codigoEmpresa.empty())
        return e.codigoEmpresa + "_" + e.ejercicio;
    try {
        for (const auto& t : c.Todos())
            if (!t.codigoEmpresa.empty() && MismoFichero(copia.RutaLocal(t.ruta), local))
                return t.codigoEmpresa + "_" + t.ejercicio;
    } catch (const std::exception& ex) {
        // Without the installation the location alone names the backups.
        c.ui().mensaje("Aviso: no se puede leer la instalación (" + TextoError(ex) +
                       "): las copias de " + local + " se nombran por su ubicación");
    }
    return NombreSinInstalacion(local);
}

// The folder of a database's backups: --dest, else the database's own.
fs::path CarpetaCopias(Contexto& c, const std::string& local) {
    if (c.args().hay("--dest"))
        return c.args().valor("--dest");
    return fs::path(local).parent_path();
}

// The names of a backup and its sidecars.
std::vector<fs::path> FicherosCopia(const fs::path& b) {
    return {b, FicheroSuma(b), FicheroFilas(b), FicheroOrigen(b)};
}

// This run's second name of a file.
fs::path NombreAnterior(const fs::path& f) {
    return f.string() + ".anterior-" + std::to_string(::getpid());
}

// Keeps the files of the previous backup under a second name while a new
// one is made and checked under the same name, and puts them back when the
// new one does not pass: a single backup file is never replaced by one
// that was not verified.
class CopiaAnterior {
  public:
    explicit CopiaAnterior(const fs::path& backup) : backup_(backup) {
        for (const auto& f : FicherosCopia(backup_)) {
            std::error_code ec;
            if (!fs::exists(f, ec))
                continue;
            const fs::path g = NombreAnterior(f);
            fs::remove(g, ec);
            fs::create_hard_link(f, g);
            guardados_.push_back(f);
        }
    }
    // The new backup passed: the previous one's second names go.
    void Descartar() {
        for (const auto& f : guardados_) {
            std::error_code ec;
            fs::remove(NombreAnterior(f), ec);
        }
        guardados_.clear();
    }
    // The new backup did not pass: the previous one is put back.
    void Devolver() {
        BorrarCopia(backup_);
        for (const auto& f : guardados_)
            fs::rename(NombreAnterior(f), f);
        guardados_.clear();
    }
    ~CopiaAnterior() {
        try {
            if (!guardados_.empty())
                Devolver();
        } catch (const std::exception&) {
            // The ".anterior-PID" files stay for the administrator: nothing lost.
        }
    }
    CopiaAnterior(const CopiaAnterior&) = delete;
    CopiaAnterior& operator=(const CopiaAnterior&) = delete;

  private:
    fs::path backup_;
    std::vector<fs::path> guardados_;
};

int CrearCopias(Contexto& c) {
    const int conservar = c.args().entero("--keep", 0, 1);
    const bool verificar = c.args().tiene("--verify");
    // A new installation has no year yet: nothing to copy is no mistake of
    // the caller's (a nightly job runs from the first day).
    if (c.args().tiene("--all") && !c.args().hay("--company") && !c.args().hay("--database") &&
        !c.args().hay("--year") && c.Todos().empty()) {
        c.ui().mensaje("Aviso: la instalación no tiene ningún ejercicio; no hay nada que copiar.");
        return c.Estado();
    }
    const auto bases = c.Seleccion();
    if (c.args().hay("--dest")) {
        std::error_code ec;
        if (!fs::is_directory(c.args().valor("--dest"), ec))
            throw ErrorUso("--dest no es una carpeta: " + c.args().valor("--dest"));
    }
    TIbManager gestor(c.ui(), &c.registro());
    gestor.ShowProgress = false;
    CopiaSeguridadBD copia(gestor, c.montajes());
    const Credenciales& cred = c.credenciales();
    gestor.Username = cred.Usuario;
    gestor.Password = cred.Clave;
    for (const auto& e : bases) {
        if (SenalesTerminacion::Pedida())
            break;
        c.avance().base(Contexto::NombreCorto(e));
        std::string texto;
        try {
            const std::string local = copia.RutaLocal(e.ruta);
            const fs::path carpeta = CarpetaCopias(c, local);
            const std::string nombre = NombreCopias(c, copia, e, local);
            // Nobody else works on this database or on these backups
            // until this one is done.
            const Cerrojo base = BloquearBase(e.ruta, local, "backup");
            const Cerrojo copias = BloquearCopias(carpeta, nombre, "backup");
            if (auto reabierta = ReabrirTrasRestauracionInterrumpida(gestor, e.ruta, local))
                c.ui().mensaje("Aviso: " + *reabierta);
            fs::path destino;
            std::unique_ptr<CopiaAnterior> anterior;
            if (conservar > 0) {
                destino = NuevaGeneracion(carpeta, nombre, std::chrono::system_clock::now());
            } else {
                destino = c.args().hay("--dest") ? carpeta / (nombre + ".gbk")
                                                 : fs::path(NombreBackupCopia(local));
            }
            // What a killed run left of these backups goes first.
            for (const auto& aviso :
                 LimpiarRestosDeCopias(carpeta, conservar > 0 || c.args().hay("--dest")
                                                    ? nombre + "."
                                                    : destino.filename().string()))
                c.ui().mensaje("Aviso: " + aviso);
            if (conservar == 0 && verificar)
                anterior = std::make_unique<CopiaAnterior>(destino);
            copia.Crear(e.ruta, destino.string(), cred, c.avance());
            texto = "copia " + destino.string();
            if (verificar) {
                c.avance().texto("verificando la copia");
                const ResultadoVerificacion v =
                    VerificarCopia(gestor, destino.string(), cred.ParametrosConexion());
                if (!v.correcta) {
                    if (anterior)
                        anterior->Devolver();
                    else
                        BorrarCopia(destino);
                    c.Resultado(e, false,
                                "la copia nueva no pasa la verificación y se ha borrado; las "
                                "anteriores siguen como estaban. " +
                                    v.texto);
                    continue;
                }
                texto += " verificada";
            }
            // A backup of a half-cleaned year is told as such.
            std::string limpieza;
            if (verificar)
                limpieza =
                    TextoLimpiezaPendiente(ConsultarLimpieza(e.ruta, cred.ParametrosConexion()));
            if (anterior)
                anterior->Descartar();
            if (conservar > 0) {
                const Poda p = PodarGeneraciones(carpeta, nombre, conservar);
                texto +=
                    "; " + std::to_string(p.borradas.size()) + " generaciones antiguas borradas";
                if (!p.danadas.empty()) {
                    texto += "; DAÑADAS (suma de comprobación distinta o ausente, se dejan): ";
                    for (std::size_t i = 0; i < p.danadas.size(); ++i)
                        texto += (i ? ", " : "") + p.danadas[i].string();
                    c.Resultado(e, false, texto);
                    continue;
                }
            }
            if (!limpieza.empty()) {
                c.Resultado(e, false, texto + "; " + limpieza);
                continue;
            }
            c.Resultado(e, true, texto);
        } catch (const std::exception& ex) {
            c.Resultado(e, false, TextoError(ex));
        }
    }
    return c.Estado();
}

// The backup to restore: --from, else the newest good generation in the
// backups' folder, else the single backup beside the database.
// pasadas: the newer generations passed over, and why.
fs::path CopiaARestaurar(Contexto& c, const std::string& nombre, const std::string& local,
                         std::string& pasadas) {
    if (c.args().hay("--from"))
        return c.args().valor("--from");
    const fs::path carpeta = CarpetaCopias(c, local);
    const EleccionGeneracion g = ElegirGeneracion(carpeta, nombre);
    for (const auto& [fichero, motivo] : g.pasadas)
        pasadas += (pasadas.empty() ? "" : "; ") + fichero.string() + ": " + motivo;
    if (!g.elegida.empty())
        return g.elegida;
    if (c.args().hay("--dest"))
        return carpeta / (nombre + ".gbk");
    return NombreBackupCopia(local);
}

// Backups under the name every database of that file name shared before
// (the file's name alone): they do not say which database they are of.
std::string AvisoNombreAntiguo(Contexto& c, const std::string& nombre, const std::string& local) {
    const std::string antiguo = fs::path(local).stem().string();
    if (antiguo == nombre || c.args().hay("--from"))
        return {};
    if (Generaciones(CarpetaCopias(c, local), antiguo).empty())
        return {};
    return " (hay copias con el nombre antiguo " + antiguo +
           ".*.gbk, que pueden ser de cualquier base de datos llamada " +
           fs::path(local).filename().string() + ": restaure la que sea con --from FICHERO)";
}

int Restaurar(Contexto& c) {
    const auto bases = c.Seleccion(c.args().hay("--from"));
    if (c.args().hay("--from") && bases.size() != 1)
        throw ErrorUso("--from va con un solo ejercicio");
    TIbManager gestor(c.ui(), &c.registro());
    gestor.ShowProgress = false;
    CopiaSeguridadBD copia(gestor, c.montajes());
    const Credenciales& cred = c.credenciales();
    gestor.Username = cred.Usuario;
    gestor.Password = cred.Clave;
    for (const auto& e : bases) {
        if (SenalesTerminacion::Pedida())
            break;
        c.avance().base(Contexto::NombreCorto(e));
        try {
            CopiaSeguridadBD::OpcionesRestauracion o;
            const std::string local = copia.RutaLocal(e.ruta);
            const std::string nombre = NombreCopias(c, copia, e, local);
            const Cerrojo base = BloquearBase(e.ruta, local, "restore");
            Cerrojo copias;
            if (!c.args().hay("--from"))
                copias = BloquearCopias(CarpetaCopias(c, local), nombre, "restore");
            if (auto reabierta = ReabrirTrasRestauracionInterrumpida(gestor, e.ruta, local))
                c.ui().mensaje("Aviso: " + *reabierta);
            std::string pasadas;
            const fs::path backup = CopiaARestaurar(c, nombre, local, pasadas);
            if (!pasadas.empty())
                pasadas = "; generaciones más nuevas que no se usan: " + pasadas;
            std::error_code ec;
            if (!fs::exists(backup, ec)) {
                c.Resultado(e, false,
                            "no hay copia que restaurar: " + backup.string() +
                                AvisoNombreAntiguo(c, nombre, local) + pasadas);
                continue;
            }
            if (auto otra = CopiaDeOtraBase(backup.string(), e.ruta, local);
                otra && !c.args().tiene("--other-database")) {
                c.Resultado(e, false,
                            *otra +
                                " No se restaura (--other-database la restauraría de todos "
                                "modos); la base de datos no se ha tocado.");
                continue;
            }
            o.otraBase = c.args().tiene("--other-database");
            const UsuariosConectados conectados(e.ruta, cred);
            try {
                if (!conectados.Lista().empty()) {
                    c.Resultado(e, false, "hay usuarios conectados; no se restaura");
                    continue;
                }
            } catch (const db::Error&) {
                // Nobody is attached to a database that is missing or does
                // not open as one; any other failure (a wrong password, the
                // server down) stops here.
                if (fs::exists(local, ec) && EsBaseDeDatos(local))
                    throw;
                o.baseAbre = false;
            }
            o.conSuma = fs::exists(FicheroSuma(backup), ec);
            if (!o.conSuma &&
                !c.ui().preguntarSiNo("La copia " + backup.string() +
                                      " no tiene suma de comprobación (SHA-256). ¿Restaurarla "
                                      "de todos modos?")) {
                c.Resultado(e, false, "la copia no tiene suma de comprobación; no se restaura");
                continue;
            }
            if (!c.ui().preguntarSiNo("Los datos de " + Contexto::Nombre(e) +
                                      " quedarán sustituidos por los de la copia " +
                                      backup.string() + ". ¿Continuar?")) {
                c.Resultado(e, false, "no confirmado; no se restaura");
                continue;
            }
            o.otrosConectados = [&] { return !conectados.Lista().empty(); };
            switch (copia.Restaurar(e.ruta, backup.string(), cred, c.avance(), o)) {
                case CopiaSeguridadBD::Restauracion::Hecha:
                    c.Resultado(
                        e, true,
                        "restaurada desde " + backup.string() + "; la anterior queda en " +
                            (copia.UltimaCopiaSegura().empty() ? std::string("(no había)")
                                                               : copia.UltimaCopiaSegura()) +
                            pasadas);
                    break;
                case CopiaSeguridadBD::Restauracion::Ocupada:
                    c.Resultado(e, false, "alguien se ha conectado; no se restaura");
                    break;
                case CopiaSeguridadBD::Restauracion::Cancelada:
                    c.Resultado(e, false, "interrumpida; la base de datos no se ha tocado");
                    break;
            }
        } catch (const std::exception& ex) {
            c.Resultado(e, false, TextoError(ex));
        }
    }
    return c.Estado();
}

int Verificar(Contexto& c) {
    if (c.args().posicionales.empty())
        throw ErrorUso("falta la copia que verificar");
    TIbManager gestor(c.ui(), &c.registro());
    gestor.ShowProgress = false;
    const Credenciales& cred = c.credenciales();
    gestor.Password = cred.Clave;
    for (const auto& f : c.args().posicionales) {
        if (SenalesTerminacion::Pedida())
            break;
        const EjercicioInstalacion e{"", "", "", f};
        c.avance().base(f);
        try {
            const ResultadoVerificacion v = VerificarCopia(gestor, f, cred.ParametrosConexion());
            c.Resultado(e, v.correcta, v.texto);
        } catch (const std::exception& ex) {
            c.Resultado(e, false, TextoError(ex));
        }
    }
    return c.Estado();
}

}  // namespace

void OrdenesCopias(std::vector<Orden>& v) {
    auto sel = OpcionesSeleccion(false);
    auto copia = sel;
    copia.push_back(
        {"--dest", "CARPETA", "carpeta de las copias (por defecto la de cada base de datos)"});
    copia.push_back({"--keep", "N",
                     "guarda generaciones con fecha y hora (CÓDIGO_AÑO.AAAAMMDD-HHMMSS-mmm.gbk) y "
                     "conserva las N más nuevas en buen estado"});
    copia.push_back({"--verify", "",
                     "restaura la copia nueva en un fichero de prueba y compara sus filas antes "
                     "de borrar ninguna anterior"});
    v.push_back(
        {"backup", "", "hace la copia de seguridad de cada ejercicio elegido", copia, CrearCopias});
    auto rest = sel;
    rest.push_back({"--dest", "CARPETA", "carpeta donde buscar la generación más nueva"});
    rest.push_back({"--from", "FICHERO", "la copia que se restaura (un solo ejercicio)"});
    rest.push_back(
        {"--other-database", "", "restaura también una copia que dice ser de otra base de datos"});
    v.push_back({"restore", "",
                 "restaura cada ejercicio elegido desde su copia más nueva en buen estado; la "
                 "base de datos sustituida queda con otro nombre",
                 rest, Restaurar});
    v.push_back({"verify",
                 "COPIA...",
                 "comprueba la suma de cada copia, la restaura en un fichero de prueba y compara "
                 "sus filas",
                 {},
                 Verificar});
}

}  // namespace ledra::cli
