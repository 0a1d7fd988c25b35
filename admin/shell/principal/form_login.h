#pragma once

#include <QDialog>

class QLineEdit;
class QLabel;

namespace ledra {

// "Control de Acceso": the server password of SYSDBA, typed at every start.
// Accepted with "LOGIN", with Enter in a password field that is not empty,
// or when Tab (or Shift+Tab) moves the focus on from a password field that is
// not empty to the "LOGIN" button; cancelled with the close picture or Esc.
class TFormLogin : public QDialog {
    Q_OBJECT

  public:
    explicit TFormLogin(QWidget* parent = nullptr);

    QString password() const;
    QLineEdit* campoPassword() const { return password_; }

  protected:
    void showEvent(QShowEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

  private:
    QLineEdit* usuario_;
    QLineEdit* password_;
};

}  // namespace ledra
