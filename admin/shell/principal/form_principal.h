#pragma once

#include <QMainWindow>
#include <functional>
#include <memory>

#include "admin/shell/principal/arranque.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class QAction;

namespace ledra {

class TDatos;
class Interaccion;
class Lanzador;
class Registro;
class TDatosUsuarios;
class TAccesosUsuarios;
class TPanelEmpresas;
class TPanelUsuarios;
class VentanaImportacionHoja;

// The main window: the left menu, the title line and the two work panels
// (companies and users). What it does when created, shown and closed lives
// in Arranque.
class TFormPrincipal : public QMainWindow {
    Q_OBJECT

  public:
    TFormPrincipal(TDatos& datos, Interaccion& ui, Lanzador& lanzador, const Registro& registro,
                   ModoArranque modo, QWidget* parent = nullptr);
    ~TFormPrincipal() override;

    // The creation handler; false when the program must end.
    bool Crear();
    Arranque& arranque() { return arranque_; }

    QLabel* LabelTitulo() const { return labelTitulo_; }
    QLabel* LabelNIFComunes() const { return labelNIFComunes_; }
    QPushButton* BotonGestionDocumental() const { return botonGestionDocumental_; }
    QAction* ImportacionLedra7() const { return importacionLedra7_; }
    QAction* ImportacionContaPlus() const { return importacionContaPlus_; }
    QAction* ImportacionEurowin60() const { return importacionEurowin60_; }
    QAction* ImportacionEurowin80() const { return importacionEurowin80_; }
    QAction* ImportacionVisualConta() const { return importacionVisualConta_; }
    QAction* ImportacinExcel1() const { return importacionExcel_; }
    QAction* ImportacionExcelLogic() const { return importacionExcelLogic_; }
    QWidget* PanelCentral() const { return panelCentral_; }
    QWidget* PanelUsuarios() const { return panelUsuarios_; }
    TPanelEmpresas* PanelEmpresas() const { return panelEmpresas_; }
    TPanelUsuarios* PanelDeUsuarios() const { return panelDeUsuarios_; }

    void BotonEmpresasClick();
    void BotonUsuariosClick();
    void BotonConsolaServiciosClick();
    void ImportacionLedra7Click();
    void ImportacionContaPlusClick();
    void ImportacionEurowin60Click();
    void ImportacionEurowin80Click();
    void ImportacionVisualContaClick();
    // An import of the spreadsheet and text family: the window that crear
    // makes for the selected year's database, shown modally.
    void ImportacionHojaClick(
        const std::string& item,
        const std::function<std::unique_ptr<VentanaImportacionHoja>(const std::string& ruta)>&
            crear);
    void Ayuda();

  signals:
    // The show handler decided that the program ends (unattended mode).
    void terminar();

  protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

  private:
    QWidget* crearMenu();
    QWidget* crearPanelEmpresas();
    QWidget* crearPanelUsuarios();

    TDatos& datos_;
    Interaccion& ui_;
    Lanzador& lanzador_;
    const Registro& registro_;
    Arranque arranque_;
    // The users module and the access operations outlive both panels.
    std::unique_ptr<TDatosUsuarios> datosUsuarios_;
    std::unique_ptr<TAccesosUsuarios> accesos_;
    bool mostrado_ = false;
    bool cerrado_ = false;

    QLabel* labelTitulo_ = nullptr;
    QLabel* labelNIFComunes_ = nullptr;
    QLabel* labelCarpetaCompartida_ = nullptr;
    QPushButton* botonGestionDocumental_ = nullptr;
    QAction* importacionLedra7_ = nullptr;
    QAction* importacionContaPlus_ = nullptr;
    QAction* importacionEurowin60_ = nullptr;
    QAction* importacionEurowin80_ = nullptr;
    QAction* importacionVisualConta_ = nullptr;
    QAction* importacionExcel_ = nullptr;
    QAction* importacionExcelLogic_ = nullptr;
    QStackedWidget* paneles_ = nullptr;
    QWidget* panelCentral_ = nullptr;
    QWidget* panelUsuarios_ = nullptr;
    QWidget* panelProgreso_ = nullptr;
    TPanelEmpresas* panelEmpresas_ = nullptr;
    TPanelUsuarios* panelDeUsuarios_ = nullptr;
};

}  // namespace ledra
