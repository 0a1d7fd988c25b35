/*
 * Keeps two datasets in step, the company list and that company's years. Modificar opens both rows
 * for editing, while Confirmar and Cancelar post or cancel each row that is in edit mode and has a
 * non-null key. Eliminar deletes the current company row only after checking that it is the
 * expected one.
 */
#include "admin/companies/edicion_empresa.h"

#include <stdexcept>
#include <string>

#include "platform/dataset/dataset.h"

namespace ledra {

namespace {

// True only for a row in edit mode whose key field clave is not null.
bool conClave(data::DataSet& ds, const char* clave) {
    return ds.editing() && !ds.fieldByName(clave).isNull();
}

}  // namespace

bool EdicionEmpresa::Modificar() {
    auto& e = empresas_;
    auto& j = ejercicios_;
    if (!e.active() || e.isEmpty() || e.editing())
        return false;
    if (j.active() && !j.isEmpty() && !j.editing())
        j.edit();
    e.edit();
    return true;
}

void EdicionEmpresa::Confirmar() {
    if (conClave(empresas_, "IDEMPRESAS"))
        empresas_.post();
    if (conClave(ejercicios_, "IDEJERCICIOS"))
        ejercicios_.post();
}

void EdicionEmpresa::Cancelar() {
    if (conClave(empresas_, "IDEMPRESAS"))
        empresas_.cancel();
    if (conClave(ejercicios_, "IDEJERCICIOS"))
        ejercicios_.cancel();
}

void EdicionEmpresa::Eliminar(int IdEmpresa) {
    auto& e = empresas_;
    // A closed or empty list throws here too, as does a current row that holds a different
    // company.
    if (!e.active() || e.isEmpty() || e.fieldByName("IDEMPRESAS").asInteger() != IdEmpresa)
        throw std::runtime_error("La empresa " + std::to_string(IdEmpresa) +
                                 " no es la empresa actual de la lista: no se elimina.");
    e.remove();
}

}  // namespace ledra
