/*
 * Test helpers for saving a widget picture into the folder named by LEDRA_CAPTURAS, skipped when
 * that is unset or empty, and for capturing a shell command's output, which is kept only when
 * pclose reports exit status zero.
 */
#include "ayudas.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <array>
#include <cstdio>
#include <cstdlib>

namespace ledra::test {

void Captura(QWidget& w, const std::string& nombre) {
    const char* carpeta = std::getenv("LEDRA_CAPTURAS");
    if (!carpeta || !*carpeta)
        return;
    QDir().mkpath(carpeta);
    QApplication::processEvents();
    w.grab().save(QString("%1/%2.png").arg(carpeta, QString::fromStdString(nombre)));
}

std::string Salida(const std::string& orden) {
    std::string r;
    FILE* f = ::popen(orden.c_str(), "r");
    if (!f)
        return r;
    std::array<char, 4096> b{};
    std::size_t n;
    while ((n = std::fread(b.data(), 1, b.size(), f)) > 0)
        r.append(b.data(), n);
    return ::pclose(f) == 0 ? r : std::string();
}

}  // namespace ledra::test
