/*
 * Shows the records of one kind held in TDatosCopiar::RxDatosCopiar as a read-only grid with a
 * tick per row (row i is RxDatosCopiar[i]) and returns the user's choice. Marcar Todas and
 * Desmarcar Todas change only the grid. The ticks are written back into Seleccionado only when one
 * of the three ending buttons calls terminar. Mostrar builds the modal window, runs it and turns
 * its result into Iniciar, SaltarTabla or CancelarTodo.
 */
#include "admin/copies/form_rejilla_copiar_datos.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace ledra {

TFormRejillaCopiarDatos::TFormRejillaCopiarDatos(TDatosCopiar& datos, const std::string& Titulo,
                                                 QWidget* parent)
    : QDialog(parent), datos_(datos) {
    setObjectName("FormRejillaCopiarDatos");
    setWindowTitle("Seleccionar Datos a Copiar");
    auto* l = new QVBoxLayout(this);
    auto* titulo = new QLabel(QString::fromStdString(Titulo), this);
    titulo->setObjectName("LabelTitulo");
    QFont f = titulo->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    titulo->setFont(f);
    l->addWidget(titulo);

    // The row count is fixed from RxDatosCopiar at construction; terminar writes back by the same
    // index, so the vector must keep its size while the grid is open.
    rejilla_ = new QTableWidget(static_cast<int>(datos_.RxDatosCopiar.size()), 3, this);
    rejilla_->setObjectName("RejillaCopiarDatos");
    rejilla_->setHorizontalHeaderLabels({"Sel.", "Código", "Nombre"});
    rejilla_->verticalHeader()->hide();
    rejilla_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    rejilla_->setSelectionBehavior(QAbstractItemView::SelectRows);
    for (int i = 0; i < rejilla_->rowCount(); ++i) {
        const FilaCopiar& fila = datos_.RxDatosCopiar[static_cast<std::size_t>(i)];
        auto* marca = new QTableWidgetItem;
        marca->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        // Any value other than 1 shows as unticked.
        marca->setCheckState(fila.Seleccionado == 1 ? Qt::Checked : Qt::Unchecked);
        rejilla_->setItem(i, 0, marca);
        rejilla_->setItem(i, 1, new QTableWidgetItem(QString::fromStdString(fila.Codigo)));
        rejilla_->setItem(i, 2, new QTableWidgetItem(QString::fromStdString(fila.Nombre)));
    }
    rejilla_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    rejilla_->setColumnWidth(1, 120);
    rejilla_->horizontalHeader()->setStretchLastSection(true);
    // One click anywhere on the row's box toggles it.
    connect(rejilla_, &QTableWidget::cellClicked, this, [this](int fila, int columna) {
        // Clicks on the code or name columns leave the tick alone.
        if (columna != 0)
            return;
        QTableWidgetItem* it = rejilla_->item(fila, 0);
        it->setCheckState(it->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    });
    l->addWidget(rejilla_, 1);

    auto* botones = new QHBoxLayout;
    auto boton = [&](const char* texto, const char* nombre) {
        auto* b = new QPushButton(texto, this);
        b->setObjectName(nombre);
        // With auto-default off, a focused button does not become the default one that Enter would
        // press.
        b->setAutoDefault(false);
        botones->addWidget(b);
        return b;
    };
    connect(boton("Marcar Todas", "BotonMarcarTodas"), &QPushButton::clicked, this,
            [this] { MarcarTodas(true); });
    connect(boton("Desmarcar Todas", "BotonDesmarcarTodas"), &QPushButton::clicked, this,
            [this] { MarcarTodas(false); });
    botones->addStretch();
    connect(boton("Iniciar", "BotonIniciar"), &QPushButton::clicked, this,
            [this] { terminar(TDatosCopiar::Rejilla::Iniciar); });
    connect(boton("Saltar Tabla", "BotonSaltarTabla"), &QPushButton::clicked, this,
            [this] { terminar(TDatosCopiar::Rejilla::SaltarTabla); });
    connect(boton("Cancelar Todo", "BotonCancelarTodo"), &QPushButton::clicked, this,
            [this] { terminar(TDatosCopiar::Rejilla::CancelarTodo); });
    l->addLayout(botones);
    resize(640, 520);
}

void TFormRejillaCopiarDatos::MarcarTodas(bool marcar) {
    for (int i = 0; i < rejilla_->rowCount(); ++i)
        rejilla_->item(i, 0)->setCheckState(marcar ? Qt::Checked : Qt::Unchecked);
    if (rejilla_->rowCount() > 0)
        rejilla_->setCurrentCell(0, 0);
}

// The ticks are stored for every ending, CancelarTodo included. The dialog is then rejected on
// CancelarTodo and accepted otherwise, and Mostrar relies on that split.
void TFormRejillaCopiarDatos::terminar(TDatosCopiar::Rejilla eleccion) {
    eleccion_ = eleccion;
    for (int i = 0; i < rejilla_->rowCount(); ++i)
        datos_.RxDatosCopiar[static_cast<std::size_t>(i)].Seleccionado =
            rejilla_->item(i, 0)->checkState() == Qt::Checked ? 1 : 0;
    if (eleccion == TDatosCopiar::Rejilla::CancelarTodo)
        reject();
    else
        accept();
}

TDatosCopiar::Rejilla TFormRejillaCopiarDatos::Mostrar(TDatosCopiar& datos, QWidget* parent) {
    TFormRejillaCopiarDatos f(datos, TDatosCopiar::Titulo(datos.TipoTabla), parent);
    f.exec();
    // Closed from its title bar: as "Cancelar Todo".
    return f.result() == QDialog::Accepted ? f.Eleccion() : TDatosCopiar::Rejilla::CancelarTodo;
}

}  // namespace ledra
