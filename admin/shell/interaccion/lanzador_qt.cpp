/*
 * Implements Lanzador with Qt. iniciar finds the program on the PATH and starts it detached in the
 * given folder. abrirDocumento leaves the file to the desktop's URL handler. aplicacionPara asks
 * xdg-mime for the default desktop entry of a MIME type.
 */
#include "admin/shell/interaccion/lanzador_qt.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>

#include "platform/system/senales_terminacion.h"

namespace ledra {

bool LanzadorQt::iniciar(const std::string& programa, const std::vector<std::string>& argumentos,
                         const std::string& carpeta) {
    // A program that is not on the PATH fails before any attempt to start it.
    const QString ruta = QStandardPaths::findExecutable(QString::fromStdString(programa));
    if (ruta.isEmpty())
        return false;
    QStringList args;
    for (const auto& a : argumentos)
        args << QString::fromStdString(a);
    // The program gets the termination signals this one blocks.
    SenalesTerminacion::Desbloqueo desbloqueo;
    return QProcess::startDetached(ruta, args, QString::fromStdString(carpeta));
}

bool LanzadorQt::abrirDocumento(const std::string& fichero) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(fichero)));
}

std::string LanzadorQt::aplicacionPara(const std::string& tipoMime) {
    // Without xdg-mime the application is unknown.
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty())
        return {};
    QProcess p;
    // The type goes as an argument of its own: no shell is involved.
    p.start(xdgMime,
            {QStringLiteral("query"), QStringLiteral("default"), QString::fromStdString(tipoMime)});
    // Waits at most 3000 ms; a timeout or a start failure gives an empty answer.
    if (!p.waitForFinished(3000))
        return {};
    // trimmed() removes the newline that ends xdg-mime's output.
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed().toStdString();
}

}  // namespace ledra
