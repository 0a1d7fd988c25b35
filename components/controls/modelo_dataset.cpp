/*
 * Adapts a dataset to Qt's table model, plus the text conversions its cells use. recargar copies
 * every record's values into filas_ and its bookmark into marcas_, so row i is record i of that
 * pass, and campos_ maps each column to a field index or -1. filaActual finds the current record
 * by its bookmark, irAFila moves to a row's bookmark, and valor reads the cache except for the row
 * being edited. setData converts typed text with valorDeTexto, then edits and posts the record,
 * reporting any exception through errorEdicion.
 */
#include "components/controls/modelo_dataset.h"

#include <QLocale>

#include "platform/db/error.h"

namespace ledra {

using data::FieldKind;

// A null value shows as empty text. Numbers use the default locale's shortest exact form without
// grouping, so 1234.5 shows as 1234,5 under a comma-decimal locale; a date-time shows its time
// only when hour, minute or second is not zero.
QString textoValor(const db::Value& v, FieldKind tipo) {
    if (v.isNull())
        return {};
    switch (tipo) {
        case FieldKind::Float:
        case FieldKind::Decimal: {
            // No group separators: the text is also what the user edits.
            QLocale l;
            l.setNumberOptions(QLocale::OmitGroupSeparator);
            return l.toString(v.asDouble(), 'f', QLocale::FloatingPointShortest);
        }
        case FieldKind::DateTime: {
            const auto d = v.asDateTime();
            const bool conHora = d.hour || d.minute || d.second;
            return QString::fromStdString(d.toString(conHora));
        }
        default:
            return QString::fromStdString(v.asString());
    }
}

// Empty text gives an empty value for every kind but Text and Memo, which keep the text as typed,
// untrimmed. Other kinds parse the trimmed text with the default locale; a Boolean is read as an
// integer, and a failed number parse throws.
db::Value valorDeTexto(const QString& texto, FieldKind tipo) {
    const QString t = texto.trimmed();
    if (t.isEmpty() && tipo != FieldKind::Text && tipo != FieldKind::Memo)
        return {};
    bool ok = true;
    switch (tipo) {
        case FieldKind::SmallInt:
        case FieldKind::Integer:
        case FieldKind::LargeInt:
        case FieldKind::Boolean: {
            const qlonglong n = QLocale().toLongLong(t, &ok);
            if (!ok)
                throw db::Error("'" + t.toStdString() + "' no es un número entero");
            return db::Value(static_cast<long long>(n));
        }
        case FieldKind::Float:
        case FieldKind::Decimal: {
            const double d = QLocale().toDouble(t, &ok);
            if (!ok)
                throw db::Error("'" + t.toStdString() + "' no es un número");
            return db::Value(d);
        }
        case FieldKind::DateTime:
            return db::Value(db::DateTime::parse(t.toStdString()));
        default:
            return db::Value(texto.toStdString());
    }
}

ModeloDataSet::ModeloDataSet(FuenteDatos& fuente, QObject* parent)
    : QAbstractTableModel(parent), fuente_(fuente) {
    connect(&fuente_, &FuenteDatos::datosCambiados, this, &ModeloDataSet::recargar);
    // A change of the current record repaints its whole row, so values read live during an edit
    // show, then reports the row, -1 when it has no cached row.
    connect(&fuente_, &FuenteDatos::registroCambiado, this, [this] {
        const int f = filaActual();
        if (f >= 0 && f < rowCount())
            emit dataChanged(index(f, 0), index(f, columnCount() - 1));
        emit filaActualCambiada(f);
    });
    recargar();
}

// A column whose field the dataset lacks, or any column while the dataset is closed, maps to -1
// and shows empty.
void ModeloDataSet::setColumnas(std::vector<ColumnaRejilla> columnas) {
    beginResetModel();
    columnas_ = std::move(columnas);
    campos_.clear();
    auto& ds = fuente_.DataSet();
    for (const auto& c : columnas_) {
        auto* f = ds.active() ? ds.findField(c.campo) : nullptr;
        campos_.push_back(f ? static_cast<int>(f->index()) : -1);
    }
    endResetModel();
}

int ModeloDataSet::indiceCampo(int columna) const {
    return columna >= 0 && columna < static_cast<int>(campos_.size()) ? campos_[columna] : -1;
}

FieldKind ModeloDataSet::tipoColumna(int columna) const {
    const int i = indiceCampo(columna);
    const auto& defs = fuente_.DataSet().fieldDefs();
    return i >= 0 && i < static_cast<int>(defs.size()) ? defs[i].kind : FieldKind::Text;
}

void ModeloDataSet::recargar() {
    beginResetModel();
    filas_.clear();
    marcas_.clear();
    auto& ds = fuente_.DataSet();
    if (ds.active() && !ds.editing()) {
        FuenteDatos::SinDesplazamiento guarda(ds);
        // The bookmark taken before the pass is returned to afterwards, when still valid, so
        // reading every record leaves the current record where it was; an empty dataset has none
        // to return to.
        const auto vuelta = ds.isEmpty() ? data::kNoBookmark : ds.bookmark();
        for (ds.first(); !ds.eof(); ds.next()) {
            data::Record r;
            for (unsigned c = 0; c < ds.fieldCount(); ++c)
                r.push_back(ds.value(c));
            filas_.push_back(std::move(r));
            marcas_.push_back(ds.bookmark());
        }
        if (vuelta != data::kNoBookmark && ds.bookmarkValid(vuelta))
            ds.gotoBookmark(vuelta);
    } else if (ds.active()) {
        // Leave the rows alone while a record is being edited; the current
        // row is read live.
        endResetModel();
        return;
    }
    // The field indexes may have changed with a new open.
    campos_.clear();
    for (const auto& c : columnas_) {
        auto* f = ds.active() ? ds.findField(c.campo) : nullptr;
        campos_.push_back(f ? static_cast<int>(f->index()) : -1);
    }
    endResetModel();
    emit filaActualCambiada(filaActual());
}

int ModeloDataSet::filaActual() const {
    auto& ds = fuente_.DataSet();
    if (!ds.active() || ds.isEmpty())
        return -1;
    // A record being inserted has no cached bookmark, so it has no row; otherwise a linear search,
    // which also gives -1 for a record added after the last reload.
    if (ds.state() == data::DataSetState::Insert)
        return -1;
    const auto b = ds.bookmark();
    for (std::size_t i = 0; i < marcas_.size(); ++i)
        if (marcas_[i] == b)
            return static_cast<int>(i);
    return -1;
}

bool ModeloDataSet::irAFila(int fila) {
    auto& ds = fuente_.DataSet();
    if (fila < 0 || fila >= static_cast<int>(marcas_.size()) || !ds.active())
        return false;
    // Staying on the current row succeeds even while its record is edited.
    if (filaActual() == fila)
        return true;
    if (ds.editing() || !ds.bookmarkValid(marcas_[fila]))
        return false;
    ds.gotoBookmark(marcas_[fila]);
    return true;
}

db::Value ModeloDataSet::valor(int fila, int columna) const {
    const int campo = indiceCampo(columna);
    if (campo < 0)
        return {};
    auto& ds = fuente_.DataSet();
    // The edited record is read from the dataset so its row shows unposted values; other rows come
    // from the cache, empty when out of range.
    if (ds.editing() && fila == filaActual())
        return ds.value(static_cast<unsigned>(campo));
    if (fila < 0 || fila >= static_cast<int>(filas_.size()) ||
        campo >= static_cast<int>(filas_[fila].size()))
        return {};
    return filas_[fila][campo];
}

int ModeloDataSet::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(filas_.size());
}

int ModeloDataSet::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columnas_.size());
}

QVariant ModeloDataSet::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const auto tipo = tipoColumna(index.column());
    if (role == Qt::DisplayRole && tipo == FieldKind::DateTime) {
        // Lists show the day only ("dd/mm/yyyy"); the time stays in the
        // text that is edited.
        const db::Value v = valor(index.row(), index.column());
        return v.isNull() ? QString()
                          : QString::fromStdString(v.asDateTime().toString(false).substr(0, 10));
    }
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return textoValor(valor(index.row(), index.column()), tipo);
    if (role == Qt::TextAlignmentRole) {
        // The listed numeric kinds align right, every other kind left, all centred vertically.
        const bool numero = tipo == FieldKind::Float || tipo == FieldKind::Decimal ||
                            tipo == FieldKind::Integer || tipo == FieldKind::LargeInt;
        return QVariant::fromValue(Qt::AlignVCenter | (numero ? Qt::AlignRight : Qt::AlignLeft));
    }
    return {};
}

QVariant ModeloDataSet::headerData(int section, Qt::Orientation o, int role) const {
    if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < static_cast<int>(columnas_.size()))
        return QString::fromStdString(columnas_[section].titulo);
    return QAbstractTableModel::headerData(section, o, role);
}

Qt::ItemFlags ModeloDataSet::flags(const QModelIndex& index) const {
    auto f = QAbstractTableModel::flags(index);
    if (!index.isValid())
        return f;
    const int campo = indiceCampo(index.column());
    const auto& defs = fuente_.DataSet().fieldDefs();
    // Editable only when the column has a field, its entry is not read-only and the field itself
    // is not read-only.
    if (campo >= 0 && !columnas_[index.column()].soloLectura && !defs[campo].readOnly)
        f |= Qt::ItemIsEditable;
    return f;
}

bool ModeloDataSet::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    auto& ds = fuente_.DataSet();
    try {
        // The row is made current first and the text converted before edit(), so a parse error
        // leaves the record unedited; an exception after edit() cancels the edit, and either is
        // reported through errorEdicion instead of propagating.
        if (!irAFila(index.row()))
            return false;
        const int campo = indiceCampo(index.column());
        const db::Value v = valorDeTexto(value.toString(), tipoColumna(index.column()));
        if (!ds.editing())
            ds.edit();
        ds.field(static_cast<unsigned>(campo)).setValue(v);
        ds.post();  // reloads the rows through the link
        return true;
    } catch (const std::exception& e) {
        if (ds.editing())
            ds.cancel();
        emit errorEdicion(QString::fromStdString(e.what()));
        return false;
    }
}

}  // namespace ledra
