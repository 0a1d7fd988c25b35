// The administrator set up as its main() sets it up (the same handling of
// termination signals, the same windows, offscreen), with the login answered
// by itself, so that a test can start it as a child process, bring it to a
// given state and send it signals.
//
//   administrador_hijo PROGRAM_FOLDER editar
//       shows the companies and leaves the first company's name edited and
//       not posted
//   administrador_hijo PROGRAM_FOLDER herramienta PROGRAM [ARGS...]
//       runs PROGRAM as a server tool with its progress window, as the
//       maintenance operations run gbak and gfix
//
// It prints "LISTO" on standard output once it is in that state.
#include <dlfcn.h>
#include <signal.h>
#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "admin/data/datos.h"
#include "admin/maintenance/hilo_copia.h"
#include "admin/maintenance/ventanas/form_copy_progress_ib.h"
#include "admin/shell/interaccion/interaccion_qt.h"
#include "admin/shell/interaccion/lanzador.h"
#include "admin/shell/principal/fin_ordenado.h"
#include "admin/shell/principal/form_principal.h"
#include "platform/db/master.h"
#include "platform/system/registro.h"
#include "platform/system/senales_terminacion.h"

using namespace ledra;

namespace {

struct LanzadorNulo : Lanzador {
    bool iniciar(const std::string&, const std::vector<std::string>&, const std::string&) override {
        return true;
    }
    bool abrirDocumento(const std::string&) override { return true; }
    std::string aplicacionPara(const std::string&) override { return {}; }
};

void Listo() {
    std::cout << "LISTO" << std::endl;
}

}  // namespace

int main(int argc, char** argv) {
    SenalesTerminacion senales(db::prepararCliente);
    if (argc < 3) {
        std::cerr << "uso: administrador_hijo CARPETA editar|herramienta [PROGRAMA ARGS...]\n";
        return 2;
    }
    const std::string carpeta = argv[1];
    const std::string accion = argv[2];
    std::vector<std::string> herramienta(argv + 3, argv + argc);

    QApplication app(argc, argv);
    QApplication::setApplicationName("administrador_hijo");
    FinOrdenado fin(senales);

    InteraccionQt ventanas;
    Registro registro{"/nonexistent/ledra-hijo-registry.ini"};
    LanzadorNulo lanzador;
    TDatos datos(ventanas, registro, carpeta);
    datos.MostrarLogin = [] { return std::optional<std::string>("masterkey"); };
    TFormPrincipal principal(datos, ventanas, lanzador, registro, ModoArranque{});
    ventanas.setPrincipal(&principal);
    datos.TerminarPrograma = [] { QTimer::singleShot(0, qApp, &QCoreApplication::quit); };
    if (!principal.Crear() || datos.ProgramaTerminado())
        return fin.Estado(1);
    principal.showMaximized();

    std::unique_ptr<TThreadCopy> hilo;
    if (accion == "editar") {
        QTimer::singleShot(0, &principal, [&] {
            datos.tEmpresas.first();
            datos.tEmpresas.edit();
            datos.tEmpresas.fieldByName("NOMBRE").setValue(db::Value("EDICION SIN CONFIRMAR"));
            Listo();
        });
    } else if (accion == "herramienta" && !herramienta.empty()) {
        OrdenHerramienta orden;
        orden.herramienta = herramienta[0];
        orden.argumentos.assign(herramienta.begin() + 1, herramienta.end());
        hilo = std::make_unique<TThreadCopy>(herramienta[0], orden, "SYSDBA", "masterkey");
        QTimer::singleShot(0, &principal, [&] {
            Listo();
            // As the maintenance operations do: the window, then the wait.
            VentanaProgresoIBQt ventana(&principal);
            bool bien = ventana.Ejecutar("Herramienta", *hilo, true, [] {});
            hilo->Esperar();
            std::cerr << "herramienta: " << (bien ? "bien" : "no") << " cancelada "
                      << hilo->cancelat() << std::endl;
        });
    } else {
        std::cerr << "acción desconocida: " << accion << "\n";
        return 2;
    }

    int rc = fin.Pedido() ? 0 : app.exec();
    fin.AntesDeCerrar(datos);
    principal.close();
    return fin.Estado(rc);
}
