/*
 * Runs the companies and years listing: the query window on the administrator database, then the
 * rows read with its Select, previewed with the current date and time printed as the listing's
 * date.
 */
#include "admin/listings/listado_base_datos.h"

#include "admin/data/datos.h"
#include "admin/listings/form_consulta_listado.h"
#include "admin/listings/listado_ejercicios.h"

namespace ledra {

void ListadoBaseDatos(TDatos& datos, std::string& OrdenarPorColumna, QWidget* parent) {
    try {
        TFormConsultaListado consulta(datos.BDAdministrador, datos.BDTAdministrador,
                                      &datos.interaccion(), OrdenarPorColumna, parent);
        // When the query window is cancelled, nothing is read and no preview is shown.
        if (consulta.exec() != QDialog::Accepted)
            return;
        TFormListadoEjercicios informe(
            LeerListado(datos.BDAdministrador, datos.BDTAdministrador, consulta.Select),
            QDateTime::currentDateTime());
        informe.Previsualizar(parent);
    } catch (const std::exception& e) {
        datos.MostrarError(e);
    }
}

}  // namespace ledra
