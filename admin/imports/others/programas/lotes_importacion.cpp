#include "admin/imports/others/programas/lotes_importacion.h"

#include <algorithm>

#include "admin/data/conexion_contabilidad.h"
#include "components/avance_proceso.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"

namespace ledra {

LotesImportacion::LotesImportacion(ConexionContabilidad& conexion, AvanceProceso& avance,
                                   const PoliticaConfirmacion& politica)
    : conexion_(conexion), avance_(avance), politica_(politica) {}

LotesImportacion::~LotesImportacion() = default;

db::Statement& LotesImportacion::Sentencia(const std::string& sql) {
    for (auto& s : sentencias_)
        if (s->sql() == sql)
            return *s;
    sentencias_.push_back(
        std::make_unique<db::Statement>(conexion_.BD(), conexion_.Transaccion(), sql));
    sentencias_.back()->prepare();
    return *sentencias_.back();
}

std::int64_t LotesImportacion::SiguienteContadorLibroIva() {
    db::Statement& c =
        Sentencia("SELECT COALESCE(MAX(CONTADOR_LIVA), 0) + 1 FROM LIBROIVA WHERE TIPOX_LIVA = 0");
    c.openCursor();
    c.fetch();
    const std::int64_t n = c.value(0u).asInt();
    c.closeCursor();
    return n;
}

void LotesImportacion::Confirmar() {
    if (conexion_.Transaccion().active())
        conexion_.Transaccion().commit();
    pendientes_ = 0;
    enAsiento_ = false;
}

void LotesImportacion::Asiento() {
    if (politica_.ConfirmarCadaRegistro)
        return;
    if (LoteLleno())
        Confirmar();
    if (!puntoAsiento_) {
        puntoAsiento_ = &Sentencia("SAVEPOINT IMPORTACION_ASIENTO");
        volverAlAsiento_ = &Sentencia("ROLLBACK TO SAVEPOINT IMPORTACION_ASIENTO");
    }
    puntoAsiento_->execute();
    enAsiento_ = true;
}

void LotesImportacion::VolverAlAsiento() {
    volverAlAsiento_->execute();
}

bool LotesImportacion::LoteLleno() const {
    return pendientes_ >= std::max(1, politica_.RegistrosPorLote);
}

bool LotesImportacion::Parar() {
    if (!detenido_ && avance_.cancelado())
        detenido_ = true;
    return detenido_;
}

void LotesImportacion::Reiniciar() {
    pendientes_ = 0;
    detenido_ = false;
    enAsiento_ = false;
}

void LotesImportacion::CommitRetaining() {
    conexion_.Transaccion().commitRetaining();
}

void LotesImportacion::PuntoGuardado() {
    if (!puntoGuardado_) {
        puntoGuardado_ = &Sentencia("SAVEPOINT IMPORTACION_REG");
        volverAlPunto_ = &Sentencia("ROLLBACK TO SAVEPOINT IMPORTACION_REG");
    }
    puntoGuardado_->execute();
}

void LotesImportacion::VolverAlPunto() {
    volverAlPunto_->execute();
}

}  // namespace ledra
