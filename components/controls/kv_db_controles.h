#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>

#include "components/controls/resaltado_etiquetas.h"

namespace ledra {

// The own combo box: with EnterToTab, Enter moves the focus forward; the
// arrow keys keep their list behaviour. Focused, its labels are
// highlighted.
class TkvDBComboBox : public QComboBox {
    Q_OBJECT

  public:
    explicit TkvDBComboBox(QWidget* parent = nullptr);

    bool EnterToTab = true;
    ResaltadoEtiquetas& Etiquetas() { return resaltado_; }

  protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

  private:
    ResaltadoEtiquetas resaltado_;
};

// The own date picker ("dd/mm/yyyy", calendar pop-up): with EnterToTab,
// Enter and Down move forward and Up back; F3 opens the calendar. Focused,
// it takes the focus look; on exit its labels lose the bold.
//
// Typing replaces the whole date: the digits and separators typed since the
// field was entered are read as one date when the field is left (or Enter
// is pressed), with two-digit years of 2000 to 2099. A text that is no date
// brings back the whole previous value, with a beep; never a mix of both.
// A read-only picker (setSoloLectura) opens no calendar and takes no key
// or wheel that would change it.
class TkvDBDateTimePicker : public QDateEdit {
    Q_OBJECT

  public:
    explicit TkvDBDateTimePicker(QWidget* parent = nullptr);

    bool EnterToTab = true;
    ResaltadoEtiquetas& Etiquetas() { return resaltado_; }

    void setSoloLectura(bool soloLectura);
    bool soloLectura() const { return soloLectura_; }
    // What has been typed and not yet read as a date.
    const QString& tecleado() const { return tecleado_; }

  protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

  private:
    // Reads what was typed; true when there was nothing or it was a date.
    bool aceptarTecleado();

    ResaltadoEtiquetas resaltado_;
    bool soloLectura_ = false;
    QString tecleado_;
};

// The own check box: with EnterToTab, Enter and Down move forward and Up
// is swallowed.
class TkvDBCheckBox : public QCheckBox {
    Q_OBJECT

  public:
    explicit TkvDBCheckBox(const QString& texto = QString(), QWidget* parent = nullptr);

    bool EnterToTab = true;

  protected:
    void keyPressEvent(QKeyEvent* e) override;
};

}  // namespace ledra
