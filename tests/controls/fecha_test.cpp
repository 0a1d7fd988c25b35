// Dates typed into the own date picker, and a read-only picker.
#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QLineEdit>
#include <QVBoxLayout>

#include "components/controls/enlace_campo.h"
#include "components/controls/fecha_tecleada.h"
#include "components/controls/fuente_datos.h"
#include "components/controls/kv_db_controles.h"
#include "components/controls/kv_db_edit.h"
#include "platform/dataset/memory_data.h"
#include "ventana.h"

using namespace ledra;

namespace {

TEST(FechaTecleada, DayMonthAndYearWithTwoDigitYearsOfThisCentury) {
    struct Caso {
        const char* texto;
        QDate fecha;  // invalid: no date
    };
    // Accepted forms are day/month/year with '/', '-' or '.', and six or eight digits with no
    // separators. Two-digit years fall in 20xx, so "99" gives 2099 and "00" gives 2000. Impossible
    // days or months, day 00, one- or three-digit years, missing or empty parts, four bare digits
    // and the empty string all give no date.
    for (const Caso& c : std::vector<Caso>{
             {"1/2/23", QDate(2023, 2, 1)},
             {"01/02/23", QDate(2023, 2, 1)},
             {"15/12/23", QDate(2023, 12, 15)},
             {"15/12/2023", QDate(2023, 12, 15)},
             {"15-12-2023", QDate(2023, 12, 15)},
             {"15.12.99", QDate(2099, 12, 15)},
             {"00/01/00", QDate()},
             {"1/1/00", QDate(2000, 1, 1)},
             {"151223", QDate(2023, 12, 15)},
             {"15122023", QDate(2023, 12, 15)},
             {"29/02/2024", QDate(2024, 2, 29)},
             {"29/02/2023", QDate()},
             {"31/04/23", QDate()},
             {"1/13/23", QDate()},
             {"15/12/3", QDate()},
             {"15/12/202", QDate()},
             {"15/12", QDate()},
             {"15//23", QDate()},
             {"1512", QDate()},
             {"", QDate()},
         }) {
        // Labels any failure with the text that was typed.
        SCOPED_TRACE(c.texto);
        const auto f = LeerFechaTecleada(c.texto);
        if (c.fecha.isValid()) {
            ASSERT_TRUE(f.has_value());
            EXPECT_EQ(*f, c.fecha);
        } else {
            EXPECT_FALSE(f.has_value());
        }
    }
}

// The picker starts at 1 January 2000, and otro is the control focus moves to when leaving it.
struct Ficha {
    QWidget ventana;
    TkvDBDateTimePicker* fecha = new TkvDBDateTimePicker(&ventana);
    TkvDBEdit* otro = new TkvDBEdit(&ventana);

    Ficha() {
        auto* l = new QVBoxLayout(&ventana);
        l->addWidget(fecha);
        l->addWidget(otro);
        fecha->setDate(QDate(2000, 1, 1));
    }
    // Types into the picker as a user does after clicking it, then leaves.
    QDate teclear(const QString& texto) {
        // Clicks near the top-left of the picker's inner line edit and gives focus with
        // MouseFocusReason, as a click would. Typing follows, then focus leaves with
        // TabFocusReason, and the picker's date after leaving is returned.
        QTest::mouseClick(fecha->findChild<QLineEdit*>(), Qt::LeftButton, {}, QPoint(4, 4));
        fecha->setFocus(Qt::MouseFocusReason);
        QTest::keyClicks(fecha, texto);
        otro->setFocus(Qt::TabFocusReason);
        return fecha->date();
    }
};

TEST(SelectorFecha, TypedDatesReplaceTheWholeValue) {
    Ficha f;
    ASSERT_TRUE(test::mostrarActiva(f.ventana));
    EXPECT_EQ(f.teclear("1/2/23"), QDate(2023, 2, 1));
    EXPECT_EQ(f.teclear("15/12/23"), QDate(2023, 12, 15));
    EXPECT_EQ(f.teclear("15/12/2023"), QDate(2023, 12, 15));
    EXPECT_EQ(f.teclear("3/4/2021"), QDate(2021, 4, 3));
    // The picker shows dates as two-digit day and month with a four-digit year.
    EXPECT_EQ(f.fecha->text(), "03/04/2021");
    // Not a date: the previous value stays whole.
    EXPECT_EQ(f.teclear("31/02/23"), QDate(2021, 4, 3));
    EXPECT_EQ(f.teclear("7/8"), QDate(2021, 4, 3));
    EXPECT_EQ(f.fecha->text(), "03/04/2021");
    EXPECT_TRUE(f.fecha->tecleado().isEmpty());

    // Enter reads what was typed and moves on.
    f.fecha->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(f.fecha, "9/10/24");
    // Backspace removes the typed '4', so "9/10/25" is read on Return, giving 9 October 2025, and
    // focus moves to otro.
    QTest::keyClick(f.fecha, Qt::Key_Backspace);
    QTest::keyClicks(f.fecha, "5");
    QTest::keyClick(f.fecha, Qt::Key_Return);
    EXPECT_EQ(f.fecha->date(), QDate(2025, 10, 9));
    EXPECT_EQ(QApplication::focusWidget(), f.otro);
}

TEST(SelectorFecha, AReadOnlyPickerNeitherOpensItsCalendarNorChanges) {
    data::MemoryData m;
    m.addField("FECHAALTA", data::FieldKind::DateTime);
    m.open();
    m.append();
    m.fieldByName("FECHAALTA") = db::Value(db::DateTime{2022, 5, 17, 9, 30, 0});
    m.post();
    FuenteDatos fuente(m);
    Ficha f;
    new EnlaceCampo(fuente, "FECHAALTA", f.fecha, nullptr);
    // Read-only is set after linking, on a picker already showing the field's day.
    f.fecha->setSoloLectura(true);
    ASSERT_TRUE(test::mostrarActiva(f.ventana));
    EXPECT_EQ(f.fecha->date(), QDate(2022, 5, 17));

    f.fecha->setFocus(Qt::TabFocusReason);
    QTest::keyClick(f.fecha, Qt::Key_F3);
    QTest::keyClick(f.fecha, Qt::Key_F4);
    QTest::keyClick(f.fecha, Qt::Key_Down, Qt::AltModifier);
    const QRect caja = f.fecha->rect();
    // A click near the right edge, at mid-height, where the drop-down part of the box sits.
    QTest::mouseClick(f.fecha, Qt::LeftButton, {}, QPoint(caja.right() - 5, caja.center().y()));
    QApplication::processEvents();
    const QCalendarWidget* calendario = f.fecha->calendarWidget();
    EXPECT_TRUE(calendario == nullptr || !calendario->isVisible());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    f.fecha->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(f.fecha, "1/1/23");
    QTest::keyClick(f.fecha, Qt::Key_Up, Qt::ControlModifier);
    QTest::keyClick(f.fecha, Qt::Key_PageUp);
    f.otro->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(f.fecha->date(), QDate(2022, 5, 17));
    // Nothing reached the record, not even the same day without its time.
    EXPECT_EQ(m.state(), data::DataSetState::Browse);
    // The hour 9 remaining shows that the field was not rewritten with the day alone.
    EXPECT_EQ(m.fieldByName("FECHAALTA").value().asDateTime().hour, 9);
}

TEST(SelectorFecha, LeavingAnUnchangedPickerKeepsTheTimeOfTheField) {
    data::MemoryData m;
    m.addField("FECHAINICIO", data::FieldKind::DateTime);
    m.open();
    m.append();
    m.fieldByName("FECHAINICIO") = db::Value(db::DateTime{2022, 5, 17, 9, 30, 0});
    m.post();
    FuenteDatos fuente(m);
    Ficha f;
    new EnlaceCampo(fuente, "FECHAINICIO", f.fecha, nullptr);
    ASSERT_TRUE(test::mostrarActiva(f.ventana));
    f.fecha->setFocus(Qt::TabFocusReason);
    // Entering and leaving an unchanged picker while browsing leaves the dataset in Browse.
    f.otro->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(m.state(), data::DataSetState::Browse);
    // A changed day is written while the record is being edited.
    m.edit();
    f.fecha->setFocus(Qt::TabFocusReason);
    // During an edit, a typed day is written to the field when the picker is left.
    QTest::keyClicks(f.fecha, "18/5/22");
    f.otro->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(m.fieldByName("FECHAINICIO").value().asDateTime().day, 18);
}

}  // namespace
