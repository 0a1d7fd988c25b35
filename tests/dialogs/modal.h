#pragma once

#include <QApplication>
#include <QTimer>
#include <functional>

namespace ledra::test {

// Runs accion on the modal dialog that the code under test is about to
// show, once it is on screen.
template <typename Dialogo>
void alAbrirse(std::function<void(Dialogo&)> accion) {
    QTimer::singleShot(0, [accion] {
        if (auto* d = qobject_cast<Dialogo*>(QApplication::activeModalWidget()))
            accion(*d);
        else
            alAbrirse<Dialogo>(accion);
    });
}

}  // namespace ledra::test
