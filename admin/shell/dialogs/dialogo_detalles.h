#pragma once

#include <QDialog>
#include <QTimer>
#include <chrono>

#include "admin/shell/dialogs/apariencia.h"

class QLabel;
class QPushButton;
class QTextEdit;

namespace ledra {

// A notice with a picture, a short text and an expandable detail text. It
// opens expanded; "Detalles" switches between the expanded and the
// collapsed height and gives the focus back to "Aceptar". An optional
// timer closes it with "Aceptar".
class DialogoDetalles : public QDialog {
    Q_OBJECT

  public:
    static constexpr int kAncho = 520;
    static constexpr int kAltoExpandido = 460;
    static constexpr int kAltoRecogido = 150;

    QString fMensajeCorto;
    // Kept with a line break in front; shown when the dialog opens.
    QString fMensajeLargo;

    void setMensajeCorto(const QString& texto) { fMensajeCorto = texto; }
    void setMensajeLargo(const QString& texto) { fMensajeLargo = QStringLiteral("\n") + texto; }

    // Closes the dialog with "Aceptar" when it has been open for the
    // timer's interval.
    void setTemporizador(bool activo) { temporizadorActivo_ = activo; }
    bool temporizador() const { return temporizadorActivo_; }
    std::chrono::milliseconds intervalo() const {
        return std::chrono::milliseconds(temporizador_.interval());
    }

    bool expandido() const { return expandido_; }

    QPushButton* BotonAceptar() const { return botonAceptar_; }
    QPushButton* BotonCancelar() const { return botonCancelar_; }
    QPushButton* BotonDetalles() const { return botonDetalles_; }
    QLabel* LabelMensajeCorto() const { return labelCorto_; }
    QTextEdit* RichEditMensajeLargo() const { return textoLargo_; }

  public slots:
    void BotonDetallesClick();
    void Temporizador1Timer();

  protected:
    DialogoDetalles(QWidget* parent, dialogos::Imagen imagen, bool conCancelar,
                    std::chrono::milliseconds intervalo);
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

  private:
    void ponerExpandido(bool expandido);

    QLabel* labelCorto_ = nullptr;
    QTextEdit* textoLargo_ = nullptr;
    QPushButton* botonAceptar_ = nullptr;
    QPushButton* botonCancelar_ = nullptr;
    QPushButton* botonDetalles_ = nullptr;
    QTimer temporizador_;
    bool temporizadorActivo_ = false;
    bool expandido_ = true;
};

}  // namespace ledra
