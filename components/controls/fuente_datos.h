#pragma once

#include <QObject>
#include <vector>

#include "platform/dataset/dataset.h"

namespace ledra {

// What the controls of a window hear from a dataset: the link between a
// dataset and its grids and edits. It listens to afterOpen, afterClose,
// afterScroll, afterInsert, afterEdit, afterPost, afterCancel and
// afterDelete beside the dataset's own handlers, which the window may set
// before or after creating it; when it goes its listeners go with it.
class FuenteDatos : public QObject {
    Q_OBJECT

  public:
    explicit FuenteDatos(data::DataSet& ds, QObject* parent = nullptr);
    ~FuenteDatos() override;

    data::DataSet& DataSet() const { return ds_; }

    // For changes no event reports (a field written by code).
    void notificar() { emit datosCambiados(); }

    // While one lives, moving through the dataset runs neither the
    // dataset's scroll handlers nor the link's signals: used to read every
    // record and come back.
    class SinDesplazamiento {
      public:
        explicit SinDesplazamiento(data::DataSet& ds);
        ~SinDesplazamiento();
        SinDesplazamiento(const SinDesplazamiento&) = delete;
        SinDesplazamiento& operator=(const SinDesplazamiento&) = delete;

      private:
        data::Event::Mute antes_, despues_;
    };

  signals:
    // The records may have changed (open, close, post, delete, cancel).
    void datosCambiados();
    // Another record is current.
    void registroCambiado();
    // The dataset entered or left edit or insert.
    void estadoCambiado();

  private:
    data::DataSet& ds_;
    std::vector<data::Subscription> escuchas_;
};

}  // namespace ledra
