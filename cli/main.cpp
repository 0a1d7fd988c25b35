// ledra7-admin: the installation from the command line. Every operation
// of the administrator's windows as a subcommand over the same classes,
// for scripts, cron and installations of many companies.
#include <QCoreApplication>
#include <QGuiApplication>
#include <iostream>
#include <memory>

#include "cli/ayuda.h"
#include "cli/ordenes.h"
#include "platform/db/master.h"
#include "platform/system/senales_terminacion.h"

using namespace ledra;
using namespace ledra::cli;

namespace {

const Opcion* Buscar(const std::vector<Opcion>& opciones, const std::string& nombre) {
    for (const auto& o : opciones)
        if (o.nombre == nombre)
            return &o;
    return nullptr;
}

// Splits the command line; the options of the subcommand and the general
// ones may come anywhere after it.
Argumentos Leer(int argc, char** argv, const Orden*& orden) {
    Argumentos a;
    orden = nullptr;
    std::vector<std::string> palabras(argv + 1, argv + argc);
    for (std::size_t i = 0; i < palabras.size(); ++i) {
        std::string p = palabras[i];
        if (p.size() > 2 && p.rfind("--", 0) == 0) {
            std::string valor;
            bool conIgual = false;
            if (auto igual = p.find('='); igual != std::string::npos) {
                valor = p.substr(igual + 1);
                p.erase(igual);
                conIgual = true;
            }
            const Opcion* o = Buscar(OpcionesGenerales(), p);
            if (!o && orden)
                o = Buscar(orden->opciones, p);
            if (!o)
                throw ErrorUso("opción desconocida " + p);
            if (o->valor.empty()) {
                if (conIgual)
                    throw ErrorUso(p + " no lleva valor");
                a.banderas.insert(p);
            } else {
                if (!conIgual) {
                    if (i + 1 >= palabras.size())
                        throw ErrorUso(p + " necesita " + o->valor);
                    valor = palabras[++i];
                }
                a.valores[p] = valor;
            }
        } else if (p.size() > 1 && p[0] == '-' && p != "-h") {
            throw ErrorUso("opción desconocida " + p);
        } else if (p == "-h") {
            a.banderas.insert("--help");
        } else if (!orden && a.orden.empty()) {
            a.orden = p;
            for (const auto& o : Ordenes())
                if (o.nombre == p)
                    orden = &o;
            if (!orden && p != "help")
                throw ErrorUso("orden desconocida " + p);
        } else {
            a.posicionales.push_back(p);
        }
    }
    // A word the subcommand does not take is never ignored.
    if (orden && orden->uso.empty() && !a.posicionales.empty())
        throw ErrorUso(orden->nombre + " no lleva más palabras: \"" + a.posicionales.front() +
                       "\"" +
                       (Buscar(orden->opciones, "--from") && orden->nombre == "restore"
                            ? " (la copia que se restaura se indica con --from FICHERO)"
                            : ""));
    return a;
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything else, and put back after the database client's own.
    SenalesTerminacion senales(db::prepararCliente);
    // The first signal is only noted: the run stops after the step in hand
    // and running server tools are interrupted; a second one ends at once.
    senales.AlPedir([](int) {});

    const Orden* orden = nullptr;
    Argumentos args;
    try {
        args = Leer(argc, argv, orden);
    } catch (const ErrorUso& e) {
        std::cerr << "ledra7-admin: " << e.what() << "\n"
                  << "Vea 'ledra7-admin " << (orden ? orden->nombre + " " : std::string())
                  << "--help'.\n";
        return 2;
    }
    std::unique_ptr<QCoreApplication> app;
    if (orden && orden->graficos) {
        // Pages are drawn off screen: no display is needed, or used.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    if (args.orden == "help") {
        const Orden* de = nullptr;
        for (const auto& o : Ordenes())
            if (!args.posicionales.empty() && o.nombre == args.posicionales.front())
                de = &o;
        if (de)
            AyudaOrden(*de, std::cout);
        else
            AyudaGeneral(std::cout);
        return 0;
    }
    if (args.tiene("--help")) {
        if (orden)
            AyudaOrden(*orden, std::cout);
        else
            AyudaGeneral(std::cout);
        return 0;
    }
    if (!orden) {
        AyudaGeneral(std::cerr);
        return 2;
    }
    try {
        Contexto contexto(args, std::cout);
        return orden->ejecutar(contexto);
    } catch (const ErrorUso& e) {
        std::cerr << "ledra7-admin " << orden->nombre << ": " << e.what() << "\n"
                  << "Vea 'ledra7-admin " << orden->nombre << " --help'.\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "ledra7-admin " << orden->nombre << ": " << TextoError(e) << "\n";
        return SenalesTerminacion::Pedida() ? SenalesTerminacion::EstadoInterrumpido() : 1;
    }
}
