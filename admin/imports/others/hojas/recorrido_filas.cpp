#include "admin/imports/others/hojas/recorrido_filas.h"

#include "admin/data/conexion_contabilidad.h"
#include "admin/imports/registro_errores.h"
#include "components/avance_proceso.h"
#include "components/interaccion.h"

namespace ledra {

std::optional<double> CeldasFila::Numero(int columna, const std::string& que) const {
    const readers::Celda& c = Celda(columna);
    if (c.vacia())
        return std::nullopt;
    if (auto v = readers::NumeroCelda(c))
        return v;
    throw FilaRechazada("La " + Lugar(columna) + " (" + que + ") tiene el texto \"" + c.texto +
                        "\" donde se espera un número");
}

std::optional<double> CeldasFila::Serie(int columna, const std::string& que) const {
    const readers::Celda& c = Celda(columna);
    if (c.vacia())
        return std::nullopt;
    if (c.tipo == readers::Celda::Tipo::Fecha)
        return c.numero;
    if (c.tipo == readers::Celda::Tipo::Numero)
        return fecha1904_ ? c.numero + 1462 : c.numero;
    throw FilaRechazada("La " + Lugar(columna) + " (" + que + ") tiene el texto \"" +
                        readers::TextoCelda(c) + "\" donde se espera una fecha");
}

RecorridoFilas::RecorridoFilas(ContextoImportacion& ctx, RegistroErrores& log, std::string titulo,
                               std::string fichero)
    : ctx_(ctx), log_(log), titulo_(std::move(titulo)), fichero_(std::move(fichero)) {
    if (!ctx_.Politica.ConfirmarCadaRegistro) {
        punto_ = std::make_unique<db::Statement>(ctx_.Conexion.BD(), ctx_.Conexion.Transaccion(),
                                                 "SAVEPOINT IMPORTACION_FILA");
        volver_ = std::make_unique<db::Statement>(ctx_.Conexion.BD(), ctx_.Conexion.Transaccion(),
                                                  "ROLLBACK TO SAVEPOINT IMPORTACION_FILA");
    }
}

RecorridoFilas::~RecorridoFilas() = default;

void RecorridoFilas::Confirmar() {
    if (ctx_.Conexion.Transaccion().active())
        ctx_.Conexion.Transaccion().commit();
}

ResultadoPase RecorridoFilas::Recorrer(int desde, int hasta, const Fila& fila, const Texto& texto) {
    ResultadoPase r;
    const bool cadaFila = ctx_.Politica.ConfirmarCadaRegistro;
    const int lote = std::max(1, ctx_.Politica.RegistrosPorLote);
    int pendientes = 0;
    Confirmar();
    for (int f = desde; f <= hasta && !r.Detenido; ++f) {
        if (ctx_.Avance.cancelado()) {
            r.Detenido = true;
            break;
        }
        ++r.Leidas;
        std::string motivo;
        try {
            if (!cadaFila)
                punto_->execute();
            Paso p = fila(f);
            if (p == Paso::Terminar) {
                --r.Leidas;
                break;
            }
            ++r.Importadas;
            ctx_.Avance.paso();
            if (cadaFila) {
                ctx_.Conexion.Transaccion().commitRetaining();
            } else if (++pendientes >= lote) {
                Confirmar();
                pendientes = 0;
            }
            continue;
        } catch (const std::exception& e) {
            motivo = e.what();
        }
        // Only this row's writes go; what came before is committed now, so
        // that nothing waits uncommitted on the user's answer.
        if (!cadaFila)
            volver_->execute();
        if (alDeshacer)
            alDeshacer();
        Confirmar();
        pendientes = 0;
        ++r.Rechazadas;
        ctx_.Avance.paso();
        const std::string corto = texto(f);
        RespuestaRechazo respuesta = RespuestaRechazo::Aceptar;
        if (ctx_.PreguntarRechazos && !anotarSinPreguntar_)
            respuesta = ctx_.Ui.AvisoRegistroRechazado(titulo_, corto, motivo);
        log_.Escribir(corto + " / Motivo: " + motivo + " / " + fichero_ + ", fila " +
                      std::to_string(f));
        if (respuesta == RespuestaRechazo::AnotarSinPreguntar)
            anotarSinPreguntar_ = true;
        if (respuesta == RespuestaRechazo::Cancelar) {
            log_.Escribir("Importación de " + fichero_ + " detenida por el usuario en la fila " +
                          std::to_string(f));
            r.Detenido = true;
        }
    }
    Confirmar();
    return r;
}

}  // namespace ledra
