#include "admin/shell/principal/fin_ordenado.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <csignal>
#include <cstring>
#include <iostream>

#include "admin/data/datos.h"
#include "platform/system/senales_terminacion.h"

namespace ledra {

namespace {

const char* NombreSenal(int senal) {
    switch (senal) {
        case SIGTERM:
            return "SIGTERM";
        case SIGINT:
            return "SIGINT";
        case SIGHUP:
            return "SIGHUP";
        default:
            return "?";
    }
}

}  // namespace

FinOrdenado::FinOrdenado(SenalesTerminacion& senales, QObject* parent)
    : QObject(parent), senales_(senales) {
    QPointer<FinOrdenado> yo(this);
    senales_.AlPedir([yo](int senal) {
        // From the watcher thread to this object's thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [yo, senal] {
                if (yo)
                    yo->Atender(senal);
            },
            Qt::QueuedConnection);
    });
    // A signal that came before this object existed.
    if (SenalesTerminacion::Pedida()) {
        const int senal = SenalesTerminacion::Senal();
        QMetaObject::invokeMethod(
            this, [this, senal] { Atender(senal); }, Qt::QueuedConnection);
    }
    SenalesTerminacion::Reafirmar();
}

FinOrdenado::~FinOrdenado() {
    // Past this object a signal still ends the process, at once.
    senales_.AlPedir({});
}

bool FinOrdenado::Pedido() const {
    return SenalesTerminacion::Pedida();
}

int FinOrdenado::Estado(int normal) const {
    if (!Pedido())
        return normal;
    return SenalesTerminacion::EstadoInterrumpido();
}

void FinOrdenado::Atender(int senal) {
    std::cerr << QCoreApplication::applicationName().toStdString() << ": " << NombreSenal(senal)
              << " recibida, el programa se cierra." << std::endl;
    emit pedido(senal);
    // Every loop, the dialogs' too, returns; loops started from now on
    // return at once.
    QCoreApplication::exit(0);
}

void FinOrdenado::AntesDeCerrar(TDatos& datos) {
    if (!Pedido())
        return;
    // The main loop has returned and forgotten the request to leave: asked
    // again, the loops of later dialogs return at once.
    QCoreApplication::exit(0);
    for (data::DataSet* ds : std::initializer_list<data::DataSet*>{
             &datos.tEmpresas, &datos.tEjercicios, &datos.tusuarios, &datos.tUsuariosAcceso,
             &datos.tAccesoMenusUsuarios, &datos.tRutaActualizacion,
             &datos.tRutaBDGestionDocumental}) {
        if (!ds->editing())
            continue;
        try {
            ds->cancel();
            std::cerr << "Se descartaron los cambios sin confirmar de " << ds->name() << "."
                      << std::endl;
        } catch (const std::exception& e) {
            std::cerr << "No se pudieron descartar los cambios de " << ds->name() << ": "
                      << e.what() << std::endl;
        }
    }
}

}  // namespace ledra
