#pragma once

#include <QDialog>
#include <functional>
#include <string>

#include "admin/maintenance/ib_manager.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace ledra {

// The progress window of a running server tool: the tool's messages,
// newest on top, and a button that cancels the tool while it runs
// ("&Cancelar") and closes the window once it has ended ("&Aceptar"). The
// window cannot be closed while the tool runs, also after a cancel: it
// closes when the interrupted tool has ended.
class TFCopyProgressIB : public QDialog {
    Q_OBJECT

  public:
    TFCopyProgressIB(QWidget* parent, const QString& titulo, TThreadCopy& hilo, bool cerrarAlFinal,
                     std::function<void()> alAcabar);

    // True when the tool ended with exit code 0 and was not cancelled.
    bool Resultado() const { return resultado_ == 0 && !cancelat_; }
    bool docancel() const { return docancel_; }
    bool cancelat() const { return cancelat_; }

    QListWidget* Lista() const { return lista_; }
    QPushButton* Boton() const { return boton_; }

  protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

  private:
    void Mensaje(const MensajeHilo& m);
    void FinDelHilo();
    void BotonClick();

    QLabel* etiqueta_ = nullptr;
    QListWidget* lista_ = nullptr;
    QPushButton* boton_ = nullptr;
    TThreadCopy* hilo_;
    bool cerrarAlFinal_;
    std::function<void()> alAcabar_;
    bool iniciado_ = false;
    bool docancel_ = false;
    bool terminado_ = false;  // the tool has ended: the window may close
    bool cancelat_ = false;
    int resultado_ = -1;
};

// The Qt side of VentanaProgresoIB: a modal TFCopyProgressIB per tool.
class VentanaProgresoIBQt : public VentanaProgresoIB {
  public:
    explicit VentanaProgresoIBQt(QWidget* parent = nullptr) : parent_(parent) {}
    bool Ejecutar(const std::string& titulo, TThreadCopy& hilo, bool cerrarAlFinal,
                  const std::function<void()>& alAcabar) override;

  private:
    QWidget* parent_;
};

}  // namespace ledra
