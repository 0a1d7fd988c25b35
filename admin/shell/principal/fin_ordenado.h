#pragma once

#include <QObject>

namespace ledra {

class SenalesTerminacion;
class TDatos;

// The administrator's end on a termination signal. The request reaches the
// event loop of the program's thread and every running loop is left, those
// of open dialogs too: each dialog returns as when it is closed without an
// answer (a question is answered "no", an edit dialog cancels), a running
// server tool has already been stopped as "Cancelar" stops it, and main()
// then closes the program as when the main window is closed, after
// cancelling the edits nobody confirmed.
class FinOrdenado : public QObject {
    Q_OBJECT

  public:
    // Both the desktop program and the unattended mode end with 128 + the
    // signal after one, so that a session manager or a script sees it.
    explicit FinOrdenado(SenalesTerminacion& senales, QObject* parent = nullptr);
    ~FinOrdenado() override;

    // A signal has asked for the end.
    bool Pedido() const;
    // The exit status: normal, unless a signal asked for the end.
    int Estado(int normal) const;

    // After a signal, before the main window closes: no dialog shown from
    // now on waits for an answer, and every edit of the data module that
    // nobody confirmed is cancelled (never posted), which standard error
    // tells. Does nothing without a signal.
    void AntesDeCerrar(TDatos& datos);

  signals:
    // On the program's thread, once, before the loops are left.
    void pedido(int senal);

  private:
    void Atender(int senal);

    SenalesTerminacion& senales_;
};

}  // namespace ledra
