#pragma once

#include <QApplication>
#include <QTest>
#include <QWidget>

#include "platform/dataset/memory_data.h"

namespace ledra::test {

// Shows a window and makes it the active one, so that focus moves work.
inline bool mostrarActiva(QWidget& w) {
    w.show();
    QApplication::setActiveWindow(&w);
    w.activateWindow();
    return QTest::qWaitForWindowActive(&w, 2000);
}

// Companies: CODIGO text, NOMBRE text, SALDO float.
inline void llenarEmpresas(data::MemoryData& m, int filas = 3) {
    m.addField("CODIGO", data::FieldKind::Text, 4);
    m.addField("NOMBRE", data::FieldKind::Text, 40);
    m.addField("SALDO", data::FieldKind::Float);
    m.open();
    for (int i = 1; i <= filas; ++i) {
        m.append();
        const std::string n = std::to_string(i);
        m.fieldByName("CODIGO") = std::string(n.size() < 4 ? 4 - n.size() : 0, '0') + n;
        m.fieldByName("NOMBRE") = "Empresa " + std::to_string(i);
        m.fieldByName("SALDO") = i * 1.5;
        m.post();
    }
    m.first();
}

}  // namespace ledra::test
