/*
 * Collects two paths, the database file and the backup file, and runs a create, restore or verify
 * action of the TCopiaDeSeguridad member on them, with progress shown in the VentanaProgresoIBQt
 * the dialog owns. Every button action goes through Ejecutar: the typed fields are copied into
 * copia_ (TomarCampos), the open year connection is closed, the action runs, and the fields are
 * shown again from copia_ (MostrarCampos), since the action may have changed them.
 * CrearCopiaSeguridad shows the dialog modally and reports any error raised while building it.
 */
#include "admin/maintenance/ventanas/form_copia_seguridad.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <filesystem>

#include "admin/data/datos.h"

namespace ledra {

namespace {

constexpr const char* kInstrucciones =
    "Tanto para crear una copia de seguridad como para restaurarla, indique en \"Base de "
    "Datos\" el fichero de la base de datos y en \"Guardar en\" el fichero de la copia (.gbk).\n\n"
    "No se admiten blancos en la ruta ni en el nombre de los ficheros: utilice \"_\" en su "
    "lugar.\n\nSi el fichero no existe, se creará al escribir un nombre válido.\n\n"
    "El proceso termina cuando la ventana siguiente muestra \"Proceso Terminado.\"";

}  // namespace

// Members are built in their declaration order, datos_, ventanaProgreso_ and then copia_, so the
// progress window already exists when copia_ is given its address.
TFormCopiaDeSeguridad::TFormCopiaDeSeguridad(TDatos& datos, const Registro* registro,
                                             QWidget* parent)
    : QDialog(parent),
      datos_(datos),
      ventanaProgreso_(this),
      copia_(datos, registro, &ventanaProgreso_) {
    setWindowTitle("Copia de Seguridad");
    resize(640, 360);
    auto* capa = new QVBoxLayout(this);
    auto* texto = new QLabel(kInstrucciones, this);
    texto->setWordWrap(true);
    texto->setFrameShape(QFrame::StyledPanel);
    texto->setMargin(8);
    capa->addWidget(texto);

    auto* rejilla = new QGridLayout;
    baseDatos_ = new QLineEdit(this);
    guardarEn_ = new QLineEdit(this);
    auto* buscarBase = new QToolButton(this);
    auto* buscarCopia = new QToolButton(this);
    buscarBase->setText("...");
    buscarCopia->setText("...");
    rejilla->addWidget(new QLabel("Base de Datos:", this), 0, 0);
    rejilla->addWidget(baseDatos_, 0, 1);
    rejilla->addWidget(buscarBase, 0, 2);
    rejilla->addWidget(new QLabel("Guardar en:", this), 1, 0);
    rejilla->addWidget(guardarEn_, 1, 1);
    rejilla->addWidget(buscarCopia, 1, 2);
    capa->addLayout(rejilla);
    capa->addStretch(1);

    auto* botones = new QHBoxLayout;
    crear_ = new QPushButton("  &Crear copia", this);
    restaurar_ = new QPushButton("  &Restaurar copia", this);
    verificar_ = new QPushButton("  &Verificar copia", this);
    verificar_->setToolTip(
        "Restaura la copia en un fichero de prueba y comprueba que tiene todas sus filas");
    terminar_ = new QPushButton("&Terminar", this);
    botones->addWidget(crear_);
    botones->addWidget(restaurar_);
    botones->addWidget(verificar_);
    botones->addStretch(1);
    botones->addWidget(terminar_);
    capa->addLayout(botones);

    // Returns the folder of a path, for example "C:/datos/conta.gdb" gives "C:/datos". A bare file
    // name or empty text gives an empty string, which QFileDialog takes as its default start
    // folder.
    auto carpetaDe = [](const QString& f) {
        return QString::fromStdString(
            std::filesystem::path(f.toStdString()).parent_path().string());
    };
    connect(buscarBase, &QToolButton::clicked, this, [this, carpetaDe] {
        // The typed database text goes through copia_.RutaLocal before its folder is taken as the
        // dialog's start folder.
        QString f = QFileDialog::getOpenFileName(
            this, "Base de Datos",
            carpetaDe(QString::fromStdString(copia_.RutaLocal(baseDatos_->text().toStdString()))),
            "Bases de datos Interbase (*.gdb);;Bases de datos FireBird (*.fdb);;Todos (*)");
        // A cancelled dialog returns an empty name, and the field keeps what it had.
        if (!f.isEmpty())
            baseDatos_->setText(f);
    });
    connect(buscarCopia, &QToolButton::clicked, this, [this, carpetaDe] {
        // DontConfirmOverwrite lets an existing backup be picked without a prompt, since the same
        // field names the file that a restore reads.
        QString f =
            QFileDialog::getSaveFileName(this, "Guardar en", carpetaDe(guardarEn_->text()),
                                         "Backups Bases de datos Interbase/FireBird (*.gbk)",
                                         nullptr, QFileDialog::DontConfirmOverwrite);
        if (!f.isEmpty())
            guardarEn_->setText(f);
    });
    // Each action runs inside Ejecutar, so a thrown error is reported and the window stays open.
    connect(crear_, &QPushButton::clicked, this,
            [this] { Ejecutar([this] { copia_.BotonCrearCopiaClick(); }); });
    connect(restaurar_, &QPushButton::clicked, this,
            [this] { Ejecutar([this] { copia_.BotonRestaurarCopiaClick(); }); });
    connect(verificar_, &QPushButton::clicked, this,
            [this] { Ejecutar([this] { copia_.BotonVerificarCopiaClick(); }); });
    connect(terminar_, &QPushButton::clicked, this, &QDialog::accept);

    // FormCreate runs before MostrarCampos, so the fields open with the values copia_ set up.
    copia_.FormCreate();
    MostrarCampos();
}

void TFormCopiaDeSeguridad::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Set on every show, before the queued FormShow below runs.
    copia_.VerMensajesSN = true;
    // What an interrupted restore left is told once the window is on screen.
    QTimer::singleShot(0, this, [this] { Ejecutar([this] { copia_.FormShow(); }); });
}

void TFormCopiaDeSeguridad::Ejecutar(const std::function<void()>& trabajo) {
    // Runs first, so the action works on the text currently typed and not on what copia_ held
    // before.
    TomarCampos();
    try {
        // The program's own connection to a year holds the file of an
        // embedded database, which the server tools (another engine) then
        // cannot open, and a restore puts a new file in its place: it is
        // let go first. What needs the year again opens it again.
        if (datos_.BDContabilidad.isOpen())
            datos_.CerrarBDContabilidad();
        trabajo();
    } catch (const std::exception& e) {
        datos_.MostrarError(e);
    }
    // Runs after the try, including when the action threw, so the fields always match copia_
    // afterwards.
    MostrarCampos();
}

void TFormCopiaDeSeguridad::TomarCampos() {
    // Leading and trailing blanks are dropped, for example " conta.gdb " becomes "conta.gdb".
    copia_.BaseDeDatos = baseDatos_->text().trimmed().toStdString();
    copia_.GuardarEn = guardarEn_->text().trimmed().toStdString();
}

void TFormCopiaDeSeguridad::MostrarCampos() {
    baseDatos_->setText(QString::fromStdString(copia_.BaseDeDatos));
    guardarEn_->setText(QString::fromStdString(copia_.GuardarEn));
}

// The window lives on the stack and is destroyed when exec returns; an exception from its
// construction, FormCreate included, goes to the error box.
void CrearCopiaSeguridad(TDatos& datos, const Registro* registro, QWidget* parent) {
    try {
        TFormCopiaDeSeguridad ventana(datos, registro, parent);
        ventana.exec();
    } catch (const std::exception& e) {
        datos.MostrarError(e);
    }
}

}  // namespace ledra
