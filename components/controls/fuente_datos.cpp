/*
 * Turns the dataset's after-events into the three Qt signals that the controls connect to. Each
 * subscription is kept in escuchas_, so every listener lasts exactly as long as this object.
 * SinDesplazamiento holds mutes on both scroll events for its own lifetime.
 */
#include "components/controls/fuente_datos.h"

namespace ledra {

FuenteDatos::FuenteDatos(data::DataSet& ds, QObject* parent) : QObject(parent), ds_(ds) {
    // Each call subscribes one listener that emits the given signal through a member-function
    // pointer. One event feeds several signals by being listened to more than once.
    auto escuchar = [this](data::Event& e, void (FuenteDatos::*senal)()) {
        escuchas_.push_back(e.listen([this, senal](data::DataSet&) { emit(this->*senal)(); }));
    };
    escuchar(ds.afterOpen, &FuenteDatos::datosCambiados);
    escuchar(ds.afterClose, &FuenteDatos::datosCambiados);
    escuchar(ds.afterDelete, &FuenteDatos::datosCambiados);
    // Insert, post and cancel raise both a state change and a data change, so a control can
    // refresh its read-only state as well as its value.
    escuchar(ds.afterInsert, &FuenteDatos::estadoCambiado);
    escuchar(ds.afterInsert, &FuenteDatos::datosCambiados);
    escuchar(ds.afterEdit, &FuenteDatos::estadoCambiado);
    escuchar(ds.afterPost, &FuenteDatos::estadoCambiado);
    escuchar(ds.afterPost, &FuenteDatos::datosCambiados);
    escuchar(ds.afterCancel, &FuenteDatos::estadoCambiado);
    escuchar(ds.afterCancel, &FuenteDatos::datosCambiados);
    escuchar(ds.afterScroll, &FuenteDatos::registroCambiado);
}

FuenteDatos::~FuenteDatos() = default;

// The two Mute members are taken at construction and released when the object is destroyed.
FuenteDatos::SinDesplazamiento::SinDesplazamiento(data::DataSet& ds)
    : antes_(ds.beforeScroll), despues_(ds.afterScroll) {}

FuenteDatos::SinDesplazamiento::~SinDesplazamiento() = default;

}  // namespace ledra
