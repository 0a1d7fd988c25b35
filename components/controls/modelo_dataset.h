#pragma once

#include <QAbstractTableModel>
#include <vector>

#include "components/controls/columna_rejilla.h"
#include "components/controls/fuente_datos.h"

namespace ledra {

// A table model over a dataset, for the grids: one row per record, one
// column per column entry. It reads every record once when the dataset
// opens or its records change (without running the dataset's scroll
// handlers) and keeps them; the current record's row is read live while it
// is being edited. Writing a cell edits and posts the record.
class ModeloDataSet : public QAbstractTableModel {
    Q_OBJECT

  public:
    explicit ModeloDataSet(FuenteDatos& fuente, QObject* parent = nullptr);

    void setColumnas(std::vector<ColumnaRejilla> columnas);
    const std::vector<ColumnaRejilla>& columnas() const { return columnas_; }

    // The row of the dataset's current record, -1 when there is none.
    int filaActual() const;
    // Makes the record of a row the dataset's current one. A record being
    // edited or inserted is never left this way (moving would post it
    // unasked): false, and the dataset stays where it is.
    bool irAFila(int fila);
    // Reads the records again.
    void recargar();

    // The kind of the field of a column (Text when unknown).
    data::FieldKind tipoColumna(int columna) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

  signals:
    // The dataset's current record moved to another row.
    void filaActualCambiada(int fila);
    // A cell's value could not be written; the edit was cancelled.
    void errorEdicion(const QString& texto);

  private:
    int indiceCampo(int columna) const;
    db::Value valor(int fila, int columna) const;

    FuenteDatos& fuente_;
    std::vector<ColumnaRejilla> columnas_;
    std::vector<int> campos_;  // field index per column, -1 when the dataset has none
    std::vector<data::Record> filas_;
    std::vector<data::Bookmark> marcas_;
};

// Display text of a value of a field kind ("dd/mm/yyyy" dates, numbers in
// the locale's form).
QString textoValor(const db::Value& v, data::FieldKind tipo);
// The value a text typed for a field kind stands for; throws db::Error
// when it is not one.
db::Value valorDeTexto(const QString& texto, data::FieldKind tipo);

}  // namespace ledra
