#include "components/controls/fuente_datos.h"

namespace ledra {

namespace {

using Handler = data::DataSet::Handler;

void encadenar(Handler& h, std::shared_ptr<bool> vivo, std::function<void()> aviso) {
    Handler previo = h;
    h = [previo = std::move(previo), vivo = std::move(vivo),
         aviso = std::move(aviso)](data::DataSet& d) {
        if (previo)
            previo(d);
        if (*vivo)
            aviso();
    };
}

}  // namespace

FuenteDatos::FuenteDatos(data::DataSet& ds, QObject* parent)
    : QObject(parent), ds_(ds), vivo_(std::make_shared<bool>(true)) {
    auto datos = [this] { emit datosCambiados(); };
    auto estado = [this] {
        emit estadoCambiado();
        emit datosCambiados();
    };
    encadenar(ds.afterOpen, vivo_, datos);
    encadenar(ds.afterClose, vivo_, datos);
    encadenar(ds.afterDelete, vivo_, datos);
    encadenar(ds.afterInsert, vivo_, estado);
    encadenar(ds.afterEdit, vivo_, [this] { emit estadoCambiado(); });
    encadenar(ds.afterPost, vivo_, estado);
    encadenar(ds.afterCancel, vivo_, estado);
    encadenar(ds.afterScroll, vivo_, [this] { emit registroCambiado(); });
}

FuenteDatos::~FuenteDatos() {
    *vivo_ = false;
}

FuenteDatos::SinDesplazamiento::SinDesplazamiento(data::DataSet& ds) : ds_(ds) {
    antes_ = std::exchange(ds_.beforeScroll, nullptr);
    despues_ = std::exchange(ds_.afterScroll, nullptr);
}

FuenteDatos::SinDesplazamiento::~SinDesplazamiento() {
    ds_.beforeScroll = std::move(antes_);
    ds_.afterScroll = std::move(despues_);
}

}  // namespace ledra
