/*
 * Covers the data-aware controls. Enter and the arrows move focus like Tab, and a focused edit and
 * its label get highlighted and are put back on leaving. Decimal edits follow the locale's
 * separator. EnlaceCampo and FuenteDatos tie controls to a dataset: controls show the current
 * record, are read-only while browsing, and write back only while the record is edited. Every
 * FuenteDatos on a dataset hears its scrolling.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include "admin/shell/interaccion/interaccion_guion.h"
#include "components/controls/enlace_campo.h"
#include "components/controls/fuente_datos.h"
#include "components/controls/kv_db_controles.h"
#include "components/controls/kv_db_edit.h"
#include "components/controls/modelo_dataset.h"
#include "ventana.h"

using namespace ledra;

namespace {

class LocaleGuard {
  public:
    // Sets the default QLocale for the guard's scope and restores the previous one on destruction,
    // so no case leaves its locale to later tests.
    explicit LocaleGuard(QLocale l) : antes_(QLocale()) { QLocale::setDefault(l); }
    ~LocaleGuard() { QLocale::setDefault(antes_); }

  private:
    QLocale antes_;
};

// The widgets are created in layout order, which is also Qt's default tab order, so the keyboard
// test walks label, e1, e2, check, fecha, combo, boton.
struct Formulario {
    QWidget ventana;
    QLabel* etiqueta = new QLabel("Código", &ventana);
    TkvDBEdit* e1 = new TkvDBEdit(&ventana);
    TkvDBEdit* e2 = new TkvDBEdit(&ventana);
    TkvDBCheckBox* check = new TkvDBCheckBox("Auditoría", &ventana);
    TkvDBDateTimePicker* fecha = new TkvDBDateTimePicker(&ventana);
    TkvDBComboBox* combo = new TkvDBComboBox(&ventana);
    QPushButton* boton = new QPushButton("Aceptar", &ventana);

    Formulario() {
        auto* l = new QVBoxLayout(&ventana);
        for (QWidget* w :
             std::initializer_list<QWidget*>{etiqueta, e1, e2, check, fecha, combo, boton})
            l->addWidget(w);
        // Two items, so Down on the combo can move to index 1.
        combo->addItems({"Enero", "Febrero"});
        e1->setObjectName("e1");
        e2->setObjectName("e2");
    }
};

TEST(Teclado, EnterAndArrowsMoveLikeTab) {
    Formulario f;
    ASSERT_TRUE(test::mostrarActiva(f.ventana));
    f.e1->setFocus();
    QTest::keyClick(f.e1, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), f.e2);
    QTest::keyClick(f.e2, Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), f.e1);
    QTest::keyClick(f.e1, Qt::Key_Down);
    // The keypad Enter moves focus just as Return does.
    QTest::keyClick(f.e2, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(QApplication::focusWidget(), f.check);
    // The check box swallows Up and moves on with Enter.
    QTest::keyClick(f.check, Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), f.check);
    QTest::keyClick(f.check, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), f.fecha);
    // Up on the date picker goes back to the check box.
    QTest::keyClick(f.fecha, Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), f.check);
    f.fecha->setFocus();
    QTest::keyClick(f.fecha, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), f.combo);
    // The combo keeps its arrows for the list, and Enter moves on to the
    // last control of the window.
    QTest::keyClick(f.combo, Qt::Key_Down);
    EXPECT_EQ(f.combo->currentIndex(), 1);
    QTest::keyClick(f.combo, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), f.boton);

    // With EnterToTab off, neither Return nor Down moves focus from e1.
    f.e1->EnterToTab = false;
    f.e1->setFocus();
    QTest::keyClick(f.e1, Qt::Key_Return);
    QTest::keyClick(f.e1, Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), f.e1);
}

TEST(Teclado, FocusLookColoursFieldAndLabelsAndPutsThemBack) {
    Formulario f;
    // Ties the label to e2 so the label's look changes with e2's focus.
    f.e2->setEtiqueta1(f.etiqueta);
    f.e2->setEtiqueta(true);
    ASSERT_TRUE(test::mostrarActiva(f.ventana));
    f.e1->setFocus();
    const QColor colorEtiqueta = f.etiqueta->palette().color(QPalette::WindowText);
    const QColor base = f.e2->palette().color(QPalette::Base);

    f.e2->setFocus();
    EXPECT_EQ(f.etiqueta->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_TRUE(f.etiqueta->font().bold());
    // A focused edit gets base colour (255, 251, 210) and a bold font, and its label turns red and
    // bold.
    EXPECT_EQ(f.e2->palette().color(QPalette::Base), QColor(255, 251, 210));
    EXPECT_TRUE(f.e2->font().bold());

    f.e1->setFocus();
    EXPECT_EQ(f.etiqueta->palette().color(QPalette::WindowText), colorEtiqueta);
    EXPECT_FALSE(f.etiqueta->font().bold());
    EXPECT_EQ(f.e2->palette().color(QPalette::Base), base);
    EXPECT_FALSE(f.e2->font().bold());

    // Tag 9999 keeps the edit's colour.
    f.e2->Tag = TkvDBEdit::kTagSinColor;
    f.e2->setFocus();
    EXPECT_EQ(f.e2->palette().color(QPalette::Base), base);

    // A label that goes is forgotten; with none left the highlight is off.
    f.e1->setFocus();
    // After the label is deleted, the edit's label slot reads empty.
    delete f.etiqueta;
    f.e2->setFocus();
    EXPECT_FALSE(f.e2->Etiquetas().Etiqueta);
}

TEST(Teclado, DecimalSeparatorFollowsTheLocale) {
    struct Caso {
        QLocale locale;
        const char* tecleado;
        const char* esperado;
    };
    const QLocale es(QLocale::Spanish, QLocale::Spain);
    const QLocale c(QLocale::C);
    // In the Spanish locale a typed '.' becomes ','; in the C locale ',' becomes '.'. A second
    // separator is dropped, so "1.2.3" gives "1.23" and "1,2.3" gives "1,23".
    for (const Caso& k :
         {Caso{es, "12.5", "12,5"}, Caso{es, "12,5", "12,5"}, Caso{c, "12,5", "12.5"},
          Caso{c, "1.2.3", "1.23"}, Caso{es, "1,2.3", "1,23"}}) {
        LocaleGuard guarda(k.locale);
        TkvDBEdit e;
        e.setCampoDecimal(true);
        QTest::keyClicks(&e, k.tecleado);
        EXPECT_EQ(e.text(), k.esperado) << k.tecleado << " " << k.locale.name().toStdString();
    }
    // A text field keeps what was typed.
    LocaleGuard guarda(es);
    // Without setCampoDecimal, the edit leaves separators as typed.
    TkvDBEdit e;
    QTest::keyClicks(&e, "1.5");
    EXPECT_EQ(e.text(), "1.5");
}

TEST(EnlaceCampo, EditShowsTheCurrentRecordAndWritesWhatIsTyped) {
    LocaleGuard guarda(QLocale(QLocale::Spanish, QLocale::Spain));
    data::MemoryData m;
    test::llenarEmpresas(m);
    FuenteDatos fuente(m);
    Formulario f;
    InteraccionGuion ui;
    // Linking SALDO makes e2 a decimal edit that shows 1.5 as "1,5" in this locale.
    new EnlaceCampo(fuente, "NOMBRE", f.e1, &ui);
    new EnlaceCampo(fuente, "SALDO", f.e2, &ui);
    ASSERT_TRUE(test::mostrarActiva(f.ventana));
    EXPECT_EQ(f.e1->text(), "Empresa 1");
    EXPECT_EQ(f.e2->text(), "1,5");
    EXPECT_TRUE(f.e2->campoDecimal());

    m.next();
    EXPECT_EQ(f.e1->text(), "Empresa 2");

    m.edit();
    f.e2->setFocus();
    f.e2->selectAll();
    // "7.25" is typed with a point. The field receives 7.25 only when focus leaves, and once
    // posted the edit shows "7,25".
    QTest::keyClicks(f.e2, "7.25");
    f.e1->setFocus();  // leaving writes the field
    EXPECT_EQ(m.state(), data::DataSetState::Edit);
    EXPECT_DOUBLE_EQ(m.fieldByName("SALDO").asFloat(), 7.25);
    m.post();
    EXPECT_EQ(f.e2->text(), "7,25");

    // Not a number: reported, the field keeps its value and the edit shows it.
    m.edit();
    f.e2->setFocus();
    f.e2->selectAll();
    // Text that is not a number raises one AvisoError notification and leaves SALDO at 7.25.
    QTest::keyClicks(f.e2, "abc");
    f.e1->setFocus();
    ASSERT_EQ(ui.notificaciones("AvisoError").size(), 1u);
    EXPECT_DOUBLE_EQ(m.fieldByName("SALDO").asFloat(), 7.25);
    EXPECT_EQ(f.e2->text(), "7,25");
    m.cancel();
}

TEST(EnlaceCampo, TypingOrPickingOutsideAnEditChangesNothing) {
    data::MemoryData m;
    m.addField("NOMBRE", data::FieldKind::Text, 40);
    m.addField("AUDITORIA", data::FieldKind::Integer);
    m.addField("MES", data::FieldKind::Text, 10);
    m.addField("ALTA", data::FieldKind::DateTime);
    m.open();
    m.append();
    m.fieldByName("NOMBRE") = "Ana";
    m.fieldByName("AUDITORIA") = 0;
    m.fieldByName("MES") = "Enero";
    m.post();
    FuenteDatos fuente(m);
    Formulario f;
    InteraccionGuion ui;
    auto* nombre = new EnlaceCampo(fuente, "NOMBRE", f.e1, &ui);
    new EnlaceCampo(fuente, "AUDITORIA", f.check, &ui);
    new EnlaceCampo(fuente, "MES", f.combo, &ui);
    new EnlaceCampo(fuente, "ALTA", f.fecha, &ui);
    ASSERT_TRUE(test::mostrarActiva(f.ventana));

    // Browsing: the edits are read-only and a click or a pick is undone.
    EXPECT_TRUE(f.e1->isReadOnly());
    EXPECT_TRUE(f.fecha->isReadOnly());
    f.e1->setFocus();
    QTest::keyClicks(f.e1, "Luis");
    f.e2->setFocus();
    f.check->click();
    f.combo->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, so the signal is emitted by hand to stand for a
    // user's pick.
    emit f.combo->activated(1);
    EXPECT_EQ(m.state(), data::DataSetState::Browse);
    EXPECT_EQ(m.fieldByName("NOMBRE").asString(), "Ana");
    EXPECT_EQ(m.fieldByName("AUDITORIA").asInteger(), 0);
    EXPECT_EQ(m.fieldByName("MES").asString(), "Enero");
    EXPECT_FALSE(f.check->isChecked());
    EXPECT_EQ(f.combo->currentText(), "Enero");
    // A NULL date shows empty, not a made-up day.
    EXPECT_EQ(f.fecha->text().trimmed(), "");
    // A list shows the day of a date, without its time.
    ModeloDataSet modelo(fuente);
    modelo.setColumnas({ColumnaRejilla{"ALTA", 12, "Alta", true}});
    EXPECT_EQ(modelo.data(modelo.index(0, 0)).toString(), "");

    // Editing: what is typed is written.
    m.edit();
    EXPECT_FALSE(f.e1->isReadOnly());
    f.e1->setFocus();
    f.e1->selectAll();
    QTest::keyClicks(f.e1, "Luis");
    f.e2->setFocus();
    EXPECT_EQ(m.fieldByName("NOMBRE").asString(), "Luis");
    // The time part 18:30 is dropped on display: the grid shows "31/12/2022" and the picker shows
    // that day.
    m.fieldByName("ALTA") = db::DateTime{2022, 12, 31, 18, 30};
    m.post();
    EXPECT_TRUE(f.e1->isReadOnly());
    EXPECT_EQ(modelo.data(modelo.index(0, 0)).toString(), "31/12/2022");
    EXPECT_EQ(f.fecha->date(), QDate(2022, 12, 31));

    // A key field takes typing only while its record is inserted.
    nombre->setSoloAlInsertar(true);
    m.edit();
    EXPECT_TRUE(f.e1->isReadOnly());
    m.cancel();
    m.append();
    EXPECT_FALSE(f.e1->isReadOnly());
    m.cancel();
}

TEST(FuenteDatos, TwoLinksAndTheWindowsOwnHandlerAllHearTheDataset) {
    data::MemoryData m;
    test::llenarEmpresas(m);
    // Two sources on one dataset each emit registroCambiado once per scroll. The afterScroll
    // handler, set after both exist, also runs.
    auto ventana = std::make_unique<FuenteDatos>(m);
    FuenteDatos asistente(m);
    int cambiosVentana = 0, cambiosAsistente = 0, propios = 0;
    QObject::connect(ventana.get(), &FuenteDatos::registroCambiado, [&] { ++cambiosVentana; });
    QObject::connect(&asistente, &FuenteDatos::registroCambiado, [&] { ++cambiosAsistente; });
    // The window sets its own handler after its link: the links keep working.
    m.afterScroll = [&](data::DataSet&) { ++propios; };
    m.next();
    EXPECT_EQ(propios, 1);
    EXPECT_EQ(cambiosVentana, 1);
    EXPECT_EQ(cambiosAsistente, 1);

    // One window goes; the other still hears.
    ventana.reset();
    m.next();
    EXPECT_EQ(cambiosAsistente, 2);
    EXPECT_EQ(propios, 2);
    {
        // For its scope, neither the sources nor the window's handler hear first and last, so all
        // counts stay unchanged.
        FuenteDatos::SinDesplazamiento quieto(m);
        m.first();
        m.last();
    }
    EXPECT_EQ(cambiosAsistente, 2);
    EXPECT_EQ(propios, 2);
}

}  // namespace
