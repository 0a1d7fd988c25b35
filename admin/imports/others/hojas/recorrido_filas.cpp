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

namespace {

// The row in hand belongs to an entry already rejected: not read, counted.
struct FilaDeAsientoRechazado {};
// A stop asked for inside an entry, taken at the start of the next one.
struct ParadaEntreAsientos {};

}  // namespace

RecorridoFilas::RecorridoFilas(ContextoImportacion& ctx, RegistroErrores& log, std::string titulo,
                               std::string fichero)
    : ctx_(ctx), log_(log), titulo_(std::move(titulo)), fichero_(std::move(fichero)) {
    if (!ctx_.Politica.ConfirmarCadaRegistro) {
        auto sentencia = [&](const char* sql) {
            return std::make_unique<db::Statement>(ctx_.Conexion.BD(), ctx_.Conexion.Transaccion(),
                                                   sql);
        };
        punto_ = sentencia("SAVEPOINT IMPORTACION_FILA");
        volver_ = sentencia("ROLLBACK TO SAVEPOINT IMPORTACION_FILA");
        puntoAsiento_ = sentencia("SAVEPOINT IMPORTACION_ASIENTO");
        volverAsiento_ = sentencia("ROLLBACK TO SAVEPOINT IMPORTACION_ASIENTO");
    }
}

RecorridoFilas::~RecorridoFilas() = default;

void RecorridoFilas::Confirmar() {
    if (ctx_.Conexion.Transaccion().active())
        ctx_.Conexion.Transaccion().commit();
    pendientes_ = 0;
}

void RecorridoFilas::Asiento(const std::string& clave) {
    if (ctx_.Politica.ConfirmarCadaRegistro)
        return;
    if (asiento_ && *asiento_ == clave) {
        if (asientoRechazado_)
            throw FilaDeAsientoRechazado{};
        return;
    }
    // Between two entries: the only place where a batch ends or a stop
    // takes effect. The row has written nothing yet, so its savepoint is
    // made again after the entry's.
    if (ctx_.Avance.cancelado())
        throw ParadaEntreAsientos{};
    if (pendientes_ >= std::max(1, ctx_.Politica.RegistrosPorLote))
        Confirmar();
    puntoAsiento_->execute();
    punto_->execute();
    asiento_ = clave;
    asientoRechazado_ = false;
    filasAsiento_ = 0;
}

ResultadoPase RecorridoFilas::Recorrer(int desde, int hasta, const Fila& fila, const Texto& texto) {
    ResultadoPase r;
    const bool cadaFila = ctx_.Politica.ConfirmarCadaRegistro;
    const int lote = std::max(1, ctx_.Politica.RegistrosPorLote);
    asiento_.reset();
    asientoRechazado_ = false;
    filasAsiento_ = 0;
    Confirmar();
    try {
        for (int f = desde; f <= hasta && !r.Detenido; ++f) {
            // Inside entries the stop is looked at when the next one begins.
            if (!asiento_ && ctx_.Avance.cancelado()) {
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
                if (p == Paso::Omitir)
                    ++r.Omitidas;
                else if (p == Paso::YaImportada)
                    ++r.YaImportadas;
                else
                    ++r.Importadas;
                if (asiento_ && p == Paso::Seguir)
                    ++filasAsiento_;
                ctx_.Avance.paso();
                if (cadaFila) {
                    ctx_.Conexion.Transaccion().commitRetaining();
                } else if (++pendientes_ >= lote && !asiento_) {
                    Confirmar();
                }
                continue;
            } catch (const ParadaEntreAsientos&) {
                volver_->execute();
                --r.Leidas;
                r.Detenido = true;
                break;
            } catch (const FilaDeAsientoRechazado&) {
                volver_->execute();
                ++r.Rechazadas;
                ctx_.Avance.paso();
                continue;
            } catch (const std::exception& e) {
                motivo = e.what();
            }
            // Only this row's writes go (or, inside an entry, the whole entry's);
            // what came before is committed now, so that nothing waits
            // uncommitted on the user's answer.
            if (!cadaFila) {
                if (asiento_ && !asientoRechazado_) {
                    volverAsiento_->execute();
                    asientoRechazado_ = true;
                    r.Importadas -= filasAsiento_;
                    r.Rechazadas += filasAsiento_;
                    motivo += "; se rechaza el asiento " + *asiento_ + " entero";
                    if (filasAsiento_ == 1)
                        motivo += " (se deshace su fila anterior)";
                    else if (filasAsiento_ > 1)
                        motivo += " (se deshacen sus " + std::to_string(filasAsiento_) +
                                  " filas anteriores)";
                    filasAsiento_ = 0;
                } else {
                    volver_->execute();
                }
            }
            if (alDeshacer)
                alDeshacer();
            Confirmar();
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
                log_.Escribir("Importación de " + fichero_ +
                              " detenida por el usuario en la fila " + std::to_string(f));
                r.Detenido = true;
            }
        }
    } catch (...) {
        // The database failed outside a row: whatever the caller commits,
        // the entry in hand is not part of it.
        if (asiento_ && !asientoRechazado_ && !cadaFila) {
            try {
                volverAsiento_->execute();
            } catch (...) {
                // The connection itself has failed: the caller's commit
                // fails too and is reported, so nothing of the entry is
                // kept; the first error is the one that goes up.
            }
        }
        throw;
    }
    Confirmar();
    return r;
}

}  // namespace ledra
