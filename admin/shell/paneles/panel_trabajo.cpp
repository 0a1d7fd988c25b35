/*
 * Gives each work area its buttons, which it finds again by object name, and wires them. The
 * Lista/Ficha pair switches the pages of a stacked widget. The record navigator moves the dataset
 * of a FuenteDatos or calls the virtual handlers. Each action runs inside proteger, which shows an
 * exception through datos_ and then calls TrasManejador. Bound controls are kept as (link,
 * control) pairs, so the focused one can be written and any one can be looked up.
 */
#include "admin/shell/paneles/panel_trabajo.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <stdexcept>

#include "admin/data/datos.h"
#include "components/controls/enlace_campo.h"
#include "components/controls/fuente_datos.h"
#include "components/controls/navegador_registros.h"
#include "platform/dataset/sql_dataset.h"

namespace ledra {

PanelTrabajo::PanelTrabajo(TDatos& datos, QWidget* parent) : QWidget(parent), datos_(datos) {}

PanelTrabajo::~PanelTrabajo() = default;

// Use this where a missing button is a programming error; callers that can do without the button
// use BotonSiExiste.
QPushButton& PanelTrabajo::Boton(const char* nombre) const {
    if (auto* b = BotonSiExiste(nombre))
        return *b;
    throw std::logic_error(objectName().toStdString() + " has no button named " + nombre);
}

QPushButton* PanelTrabajo::BotonSiExiste(const char* nombre) const {
    // findChild searches all descendants, so it also finds the navigator's buttons made through
    // boton.
    return findChild<QPushButton*>(nombre);
}

QPushButton* PanelTrabajo::boton(const QString& texto, const char* nombre, const QString& pista) {
    auto* b = new QPushButton(texto, this);
    b->setObjectName(nombre);
    if (!pista.isEmpty())
        b->setToolTip(pista);
    return b;
}

QStackedWidget* PanelTrabajo::AnadirVistas(QBoxLayout& tira) {
    auto* lista = boton("Lista", "kvBotonLista");
    auto* ficha = boton("Ficha", "kvBotonFicha");
    for (auto* b : {lista, ficha}) {
        b->setCheckable(true);
        b->setAutoExclusive(true);
        tira.addWidget(b);
    }
    // The list is page 0 of vistas_, so its button starts checked; the derived panel adds the
    // pages, list first.
    lista->setChecked(true);
    vistas_ = new QStackedWidget(this);
    connect(lista, &QPushButton::clicked, this, [this] { MostrarVista(1); });
    connect(ficha, &QPushButton::clicked, this, [this] { MostrarVista(2); });
    return vistas_;
}

void PanelTrabajo::MostrarVista(int tag) {
    // Pending edits are settled before the page changes. If that throws, the error is shown and
    // the page still switches. Tag 2 gives page 1, and any other tag gives page 0.
    proteger([&] { AlCambiarVista(tag); });
    if (vistas_)
        vistas_->setCurrentIndex(tag == 2 ? 1 : 0);
    // Keeps the buttons in step when the view is changed from code; Boton throws if AnadirVistas
    // never ran.
    Boton(tag == 2 ? "kvBotonFicha" : "kvBotonLista").setChecked(true);
}

void PanelTrabajo::AnadirNavegador(QBoxLayout& tira, FuenteDatos& fuente) {
    AnadirNavegadorRegistros(
        tira, [this](const QString& t, const char* n, const QString& p) { return boton(t, n, p); });
    data::DataSet& ds = fuente.DataSet();
    // ds is captured by reference in every connection, so the dataset of fuente must outlive these
    // buttons.
    auto mover = [this, &ds](const char* nombre, void (data::DataSet::*paso)()) {
        connect(&Boton(nombre), &QPushButton::clicked, this,
                [this, &ds, paso] { proteger([&] { (ds.*paso)(); }); });
    };
    mover("wwNavButtonPrimero", &data::DataSet::first);
    mover("wwNavButtonAnterior", &data::DataSet::prior);
    mover("wwNavButtonSiguiente", &data::DataSet::next);
    mover("wwNavButtonUltimo", &data::DataSet::last);
    connect(&Boton("wwNavButtonRefrescar"), &QPushButton::clicked, this, [this, &ds] {
        proteger([&] {
            // Only an SQL dataset is reopened; for any other dataset the click does nothing except
            // call TrasManejador.
            if (auto* sql = dynamic_cast<data::SqlDataSet*>(&ds))
                sql->reopen();
        });
    });
    auto manejar = [this](const char* nombre, void (PanelTrabajo::*h)()) {
        connect(&Boton(nombre), &QPushButton::clicked, this,
                [this, h] { proteger([&] { (this->*h)(); }); });
    };
    manejar("wwNavButtonInsertar", &PanelTrabajo::Insertar);
    manejar("wwNavButtonModificar", &PanelTrabajo::Modificar);
    manejar("wwNavButtonConfirmar", &PanelTrabajo::Confirmar);
    manejar("wwNavButtonCancelar", &PanelTrabajo::Cancelar);
    manejar("wwNavButtonEliminar", &PanelTrabajo::Eliminar);
    connect(&fuente, &FuenteDatos::estadoCambiado, this, [this] { ActualizarEstado(); });
}

void PanelTrabajo::ActualizarEstado() {
    // Editando comes from the derived panel, which alone knows whether a record is being edited.
    EstadoNavegadorRegistros(*this, Editando());
}

void PanelTrabajo::mostrarError(const std::exception& e) {
    datos_.MostrarError(e);
}

EnlaceCampo& PanelTrabajo::Enlazar(FuenteDatos& fuente, const char* campo, QWidget* control) {
    auto* enlace = new EnlaceCampo(fuente, campo, control, &datos_.interaccion());
    enlaces_.emplace_back(enlace, control);
    return *enlace;
}

void PanelTrabajo::EscribirEnFoco() {
    for (auto& [enlace, control] : enlaces_)
        if (control->hasFocus())
            enlace->escribir();
}

EnlaceCampo* PanelTrabajo::EnlaceDe(const QWidget* control) const {
    for (const auto& [enlace, c] : enlaces_)
        if (c == control)
            return enlace;
    return nullptr;
}

}  // namespace ledra
