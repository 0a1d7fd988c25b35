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
class TkvDBDateTimePicker : public QDateEdit {
    Q_OBJECT

  public:
    explicit TkvDBDateTimePicker(QWidget* parent = nullptr);

    bool EnterToTab = true;
    ResaltadoEtiquetas& Etiquetas() { return resaltado_; }

  protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

  private:
    ResaltadoEtiquetas resaltado_;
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
