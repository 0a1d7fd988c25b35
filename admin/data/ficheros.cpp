/*
 * Reports a file's size and moves files to the desktop trash through Qt. It then checks that the
 * file really landed in a trash folder, which EsPapelera recognises by the shape of its path.
 */
#include "admin/data/ficheros.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace ledra {

std::int64_t FileSizeByName(const std::filesystem::path& sFilename) {
    // The size is taken through the opened descriptor, so the type check and the size come from
    // the same file. O_CLOEXEC keeps the descriptor out of child processes.
    const int fd = ::open(sFilename.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    struct stat st {};
    const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    return ok ? static_cast<std::int64_t>(st.st_size) : -1;
}

namespace {

// A trash's "files" folder: .../Trash/files, .../.Trash-UID/files or
// .../.Trash/UID/files.
bool EsPapelera(const std::filesystem::path& carpeta) {
    // /home/u/.local/share/Trash/files and /media/d/.Trash-1000/files both pass, and
    // /media/d/.Trash/1000/files passes through its grandparent.
    if (!carpeta.is_absolute() || carpeta.filename() != "files") {
        return false;
    }
    const auto papelera = carpeta.parent_path();
    const std::string nombre = papelera.filename().string();
    return nombre == "Trash" || nombre.starts_with(".Trash-") ||
           papelera.parent_path().filename() == ".Trash";
}

}  // namespace

ResultadoBaja Baja(const std::filesystem::path& Ruta) {
    namespace fs = std::filesystem;
    ResultadoBaja r;
    std::error_code ec;
    // symlink_status counts a dangling link as present, so it is trashed, not skipped. An error
    // during the check reads as absent.
    if (!fs::exists(fs::symlink_status(Ruta, ec))) {
        return r;
    }
    const auto fallo = [&](const std::string& motivo) {
        r.ok = false;
        r.error = "No se ha podido mover a la papelera el fichero " + Ruta.string() + ": " + motivo;
        return r;
    };
    // Without its data folder, QFile::moveToTrash falls back to a "files"
    // folder under the current directory instead of failing.
    const QString datos = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (datos.isEmpty() || !QDir().mkpath(datos)) {
        return fallo("no existe la carpeta de datos del usuario " + datos.toStdString());
    }
    QString destino;
    if (!QFile::moveToTrash(QString::fromStdString(Ruta.string()), &destino)) {
        return fallo("la papelera no lo admite");
    }
    r.enPapelera = destino.toStdString();
    // moveToTrash can succeed while putting the file outside a trash. So the destination is
    // checked, and such a move is reported as a failure.
    if (!EsPapelera(r.enPapelera.parent_path())) {
        return fallo("ha quedado en " + r.enPapelera.string());
    }
    return r;
}

}  // namespace ledra
