/*
 * A line edit with a tool button at one side that finds a code in a database query, either
 * silently when the user leaves the field or through the TkvScan search window. The search, the
 * result dataset and the writing into the linked field come from LogicaEditLookup; this class
 * supplies the widget side through Texto and MostrarTexto and calls Entrar, Salir, TextoEditado
 * and Autocompletar from its events. setDataSource mirrors the linked field into the text whenever
 * the data, the current record or the dataset state changes. The flag mostrando_ is raised around
 * every change the edit makes itself, so that mostrarCampo does not overwrite the text while it is
 * up.
 */
#include "components/lookup/kv_db_edit_lookup.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QToolButton>

#include "components/controls/fuente_datos.h"
#include "components/controls/kv_db_edit.h"
#include "components/controls/modelo_dataset.h"
#include "components/lookup/kv_scan.h"

namespace ledra {

namespace {

// Focus that leaves for, or comes back from, another window (the search
// window, a message) is not the user moving between fields.
bool cambioDeVentana(Qt::FocusReason r) {
    return r == Qt::ActiveWindowFocusReason || r == Qt::PopupFocusReason;
}

}  // namespace

TkvDBEditLookup::TkvDBEditLookup(QWidget* parent) : QLineEdit(parent) {
    // Default width 135 pixels; the height is the line edit's own preferred height.
    resize(135, sizeHint().height());
    boton_ = new QToolButton(this);
    boton_->setObjectName("BotonLookup");
    boton_->setText("...");
    boton_->setCursor(Qt::ArrowCursor);
    // The button never takes the focus, so clicking it does not fire focusOutEvent and Salir;
    // PulsarBoton gives the focus to the edit explicitly.
    boton_->setFocusPolicy(Qt::NoFocus);
    connect(boton_, &QToolButton::clicked, this, &TkvDBEditLookup::PulsarBoton);
    // TextoEditado may put the linked dataset into edit mode, and the state signal would call
    // mostrarCampo and replace the typed text with the stored value; the raised flag makes
    // mostrarCampo return instead.
    connect(this, &QLineEdit::textEdited, this, [this] {
        mostrando_ = true;
        TextoEditado();
        mostrando_ = false;
    });
    // The object name becomes the logic's name, which also renames its query to "Q_" plus that
    // name.
    connect(this, &QObject::objectNameChanged, this,
            [this](const QString& n) { setNombre(n.toStdString()); });
    colocarBoton();
}

TkvDBEditLookup::~TkvDBEditLookup() = default;

void TkvDBEditLookup::setDataSource(FuenteDatos* DataSource, const std::string& DataField) {
    // Without this, a dataset that is no longer linked would keep rewriting the text through the
    // connections below.
    if (fuente_)
        disconnect(fuente_, nullptr, this, nullptr);
    fuente_ = DataSource;
    setEnlace(DataSource ? &DataSource->DataSet() : nullptr, DataField);
    if (fuente_) {
        connect(fuente_, &FuenteDatos::datosCambiados, this, &TkvDBEditLookup::mostrarCampo);
        connect(fuente_, &FuenteDatos::registroCambiado, this, &TkvDBEditLookup::mostrarCampo);
        connect(fuente_, &FuenteDatos::estadoCambiado, this, &TkvDBEditLookup::mostrarCampo);
    }
    // Shows the current value at once rather than waiting for the next signal.
    mostrarCampo();
}

void TkvDBEditLookup::mostrarCampo() {
    if (mostrando_ || !DataSource() || DataField().empty())
        return;
    auto& ds = *DataSource();
    // The dataset is searched for the field only while it is active; an empty dataset or a missing
    // field shows empty text.
    data::Field* f = ds.active() ? ds.findField(DataField()) : nullptr;
    const bool hay = f && !ds.isEmpty();
    mostrando_ = true;
    setText(hay ? textoValor(f->value(), f->kind()) : QString());
    mostrando_ = false;
}

void TkvDBEditLookup::setSide(Lado l) {
    lado_ = l;
    colocarBoton();
}

void TkvDBEditLookup::setWidthButton(int w) {
    anchoBoton_ = w;
    colocarBoton();
}

void TkvDBEditLookup::setTextButton(const QString& t) {
    boton_->setText(t);
}

void TkvDBEditLookup::setVisibleButton(bool v) {
    boton_->setVisible(v);
    colocarBoton();
}

void TkvDBEditLookup::setFlatButton(bool f) {
    boton_->setAutoRaise(f);
}

void TkvDBEditLookup::colocarBoton() {
    // Room is reserved only while the button is visible relative to the edit, which works before
    // the edit itself is shown; with the default width of 16 the text keeps 18 pixels clear on the
    // button's side.
    const int margen = boton_->isVisibleTo(this) ? anchoBoton_ + 2 : 0;
    if (lado_ == Lado::sbRight) {
        // One-pixel inset on every side: for an edit 135 pixels wide and a button of 16, the
        // button starts at x = 118.
        boton_->setGeometry(width() - anchoBoton_ - 1, 1, anchoBoton_, height() - 2);
        setTextMargins(0, 0, margen, 0);
    } else {
        boton_->setGeometry(1, 1, anchoBoton_, height() - 2);
        setTextMargins(margen, 0, 0, 0);
    }
}

void TkvDBEditLookup::resizeEvent(QResizeEvent* e) {
    QLineEdit::resizeEvent(e);
    // The button's geometry depends on the edit's width and height, so it is placed again after
    // every resize.
    colocarBoton();
}

std::string TkvDBEditLookup::Texto() const {
    return text().toStdString();
}

void TkvDBEditLookup::MostrarTexto(const std::string& t) {
    mostrando_ = true;
    setText(QString::fromStdString(t));
    mostrando_ = false;
}

// Returns false when no search is possible, the window cannot start, the user cancels or the query
// ends up closed or empty; an accepted row goes through CargarResultado, which then confirms it.
bool TkvDBEditLookup::AbrirScan(TipoBusqueda tipo) {
    if (!BusquedaPosible())
        return false;
    TkvScan scan(*DataBase(), *Transaccion(), interaccion(), this);
    scan.Logica().OnBotonF6Click = OnBotonF6Click;
    // The edit passes itself as the settings, and its current text seeds the search box.
    if (!scan.Inicializar(*this, SQL(), ParametrosSQL(), tipo, Texto()))
        return false;
    if (scan.exec() != QDialog::Accepted)
        return false;
    auto& q = scan.Logica().Query();
    if (!q.active() || q.isEmpty())
        return false;
    CargarResultado(q, true);
    return true;
}

void TkvDBEditLookup::PulsarBoton() {
    // Taking the focus first means that, once a row is chosen, leaving the field later runs Salir;
    // a mouse reason is not a window change, so focusInEvent also runs Entrar.
    setFocus(Qt::MouseFocusReason);
    AbrirScan(TipoBusqueda::Codigo);
    // Runs whether or not a row was accepted.
    if (OnButtonClick)
        OnButtonClick();
}

void TkvDBEditLookup::keyPressEvent(QKeyEvent* e) {
    if (BusquedaPosible()) {
        switch (e->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                moverFoco(this, true);
                e->accept();
                return;
            case Qt::Key_Escape:
            case Qt::Key_Up:
            case Qt::Key_Down:
                // Ignoring the event lets it propagate to the parent widget.
                e->ignore();  // the parent's
                return;
            case Qt::Key_F2:
                AbrirScan(TipoBusqueda::Codigo);
                return;
            case Qt::Key_F4:
                AbrirScan(TipoBusqueda::Nombre);
                return;
            case Qt::Key_F5:
                AbrirScan(TipoBusqueda::Scan);
                return;
            default:
                break;
        }
    }
    // With no search possible, every key, including the search keys, behaves as in a plain line
    // edit.
    QLineEdit::keyPressEvent(e);
}

// Completion works on release, after QLineEdit has already applied the key to the text and the
// cursor.
void TkvDBEditLookup::keyReleaseEvent(QKeyEvent* e) {
    QLineEdit::keyReleaseEvent(e);
    if (!AutoScan || !BusquedaPosible())
        return;
    const int k = e->key();
    if (k == Qt::Key_Return || k == Qt::Key_Enter || (k >= Qt::Key_F1 && k <= Qt::Key_F12))
        return;
    if (k == Qt::Key_Backspace || k == Qt::Key_Delete) {
        // Deleting only records the cursor position and does not complete, so the user can erase a
        // proposed tail.
        tecleados_ = cursorPosition();
        return;
    }
    if (e->text().isEmpty() || !e->text().at(0).isPrint())
        return;
    tecleados_ = cursorPosition();
    // For example, after typing "AB" with the cursor at 2, a found code "ABC12" makes the text
    // "AB" + "C12", selected from 2 for 3 characters, so the next keystroke replaces the proposal;
    // the prefix keeps the user's own case.
    const QString prefijo = text().left(tecleados_);
    if (auto valor = Autocompletar(prefijo.toStdString())) {
        const QString completo = QString::fromStdString(*valor);
        mostrando_ = true;
        setText(prefijo + completo.mid(prefijo.size()));
        mostrando_ = false;
        setSelection(static_cast<int>(prefijo.size()),
                     static_cast<int>(text().size() - prefijo.size()));
    }
}

void TkvDBEditLookup::focusInEvent(QFocusEvent* e) {
    QLineEdit::focusInEvent(e);
    // Focus coming back from the search window or a message box keeps the found state; only a real
    // move between fields resets it.
    if (cambioDeVentana(e->reason()))
        return;
    Entrar();
    tecleados_ = static_cast<int>(text().size());
    resaltado_.entrar(this);
}

void TkvDBEditLookup::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    if (cambioDeVentana(e->reason()))
        return;
    // Salir searches and writes the typed text when it was not already resolved.
    resaltado_.salir(this);
    Salir();
}

}  // namespace ledra
