#pragma once

#include <QDialog>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "admin/data/conexion_contabilidad.h"
#include "admin/data/credenciales.h"
#include "admin/imports/importador_datos.h"
#include "components/avance_proceso.h"

class QGridLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace ledra {

class Interaccion;
class Lanzador;
class TkvDBEditLookup;
struct AsientosEspeciales;

// What the windows of the spreadsheet and text imports share: the
// accounting database of the selected year opened when the window shows
// (and IDSYSDBA read), closed when it goes; the file boxes; the journal
// type look-up; the entry boxes; the progress bar with its percentage and
// the status label; and the run of a step, whose errors are told and leave
// the window open. The work is done by the import classes, which need no
// window; this is only their face.
class VentanaImportacionHoja : public QDialog, public AvanceProceso {
    Q_OBJECT

  public:
    VentanaImportacionHoja(Credenciales credenciales, std::string rutaBaseDatos, Interaccion& ui,
                           QWidget* parent = nullptr);
    ~VentanaImportacionHoja() override;

    // The program's folder (where the help workbooks are) and what opens
    // them; none hides nothing, the button then tells the file is missing.
    std::filesystem::path CarpetaPrograma;
    Lanzador* LanzadorDocumentos = nullptr;

    int IdTipoDiario = 0;
    QProgressBar* Progreso() const { return progreso_; }
    QLabel* LabelCuenta() const { return labelCuenta_; }
    TkvDBEditLookup* Diario() const { return diario_; }
    QPushButton* BotonIniciar() const { return iniciar_; }

    // AvanceProceso of the run.
    void iniciar(const std::string& texto, int total) override;
    void paso() override;
    void texto(const std::string& texto) override;
    bool cancelado() const override { return cancelado_; }

  protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

    // Controls, added in order to the body of the window.
    QLineEdit* AgregarFichero(const QString& etiqueta, const QString& nombreObjeto,
                              const QString& filtro);
    void AgregarDiario(bool ordenadoPorCodigo);
    // The three number boxes with their prompts and note.
    void AgregarAsientos();
    AsientosEspeciales LeerAsientos() const;
    void AgregarPie();
    QPushButton* AgregarBoton(const QString& texto, const QString& nombreObjeto);
    void AgregarCerrar(const QString& texto = " &Cerrar");
    // "Documento Ayuda": opens fichero of the program's folder.
    void AgregarAyuda(const std::string& fichero);

    // The path of a box, without its double quotes; empty when none.
    static std::filesystem::path Ruta(const QLineEdit* caja);
    // When the box is empty, the file dialog; the path chosen (or none).
    std::filesystem::path ElegirSiVacia(QLineEdit* caja, const QString& filtro);

    // Runs a step with the buttons disabled; its error is told with the
    // error dialog and the window stays.
    void Ejecutar(const std::function<void()>& paso);
    ContextoImportacion& Contexto();
    Interaccion& Ui() { return ui_; }

    QVBoxLayout* cuerpo_ = nullptr;
    QLineEdit* apertura_ = nullptr;
    QLineEdit* cierre_ = nullptr;
    QLineEdit* regularizacion_ = nullptr;

  private:
    void Abrir();

    Credenciales credenciales_;
    std::string ruta_;
    Interaccion& ui_;
    AvanceNulo nulo_;
    ConexionContabilidad conexion_;
    std::unique_ptr<ContextoImportacion> ctx_;
    TkvDBEditLookup* diario_ = nullptr;
    QLabel* nombreDiario_ = nullptr;
    QProgressBar* progreso_ = nullptr;
    QLabel* labelCuenta_ = nullptr;
    QPushButton* iniciar_ = nullptr;
    QPushButton* detener_ = nullptr;
    QWidget* botones_ = nullptr;
    bool mostrado_ = false;
    bool trabajando_ = false;
    bool cancelado_ = false;
    // A stage began in the run in hand.
    bool iniciado_ = false;
    int pasos_ = 0;
};

}  // namespace ledra
