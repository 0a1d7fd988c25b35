#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QTextEdit;

namespace ledra {

// A help page: a title over a read-only text that the caller fills line by
// line, and "Cerrar" (Esc also closes).
class TFormAyudaRapida : public QDialog {
    Q_OBJECT

  public:
    explicit TFormAyudaRapida(QWidget* parent = nullptr);

    void setTitulo(const QString& titulo);
    void AnadirLinea(const QString& linea);

    QLabel* fcLabelTitulo() const { return titulo_; }
    QTextEdit* TextoAyuda() const { return texto_; }
    QPushButton* BotonCerrar() const { return botonCerrar_; }

  protected:
    void showEvent(QShowEvent* e) override;

  private:
    QLabel* titulo_ = nullptr;
    QTextEdit* texto_ = nullptr;
    QPushButton* botonCerrar_ = nullptr;
    bool primeraLinea_ = true;
};

}  // namespace ledra
