/*
 * Runs one server tool per TThreadCopy on a worker thread. Resume starts Ejecutar, which launches
 * the program through QProcess with the login in its environment, splits the merged output into
 * lines for Mostrar and records the exit code. The tool's process group id in grupo_ is shared
 * under mutex_ with Cancelar, which may run on any thread and signals the whole group. The
 * destructor cancels and joins a thread that is still running.
 */
#include "admin/maintenance/hilo_copia.h"

#include <signal.h>
#include <unistd.h>

#include <sys/stat.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include "platform/system/procesos.h"
#include "platform/system/senales_terminacion.h"

namespace ledra {

namespace {

// Output bytes as UTF-8 text; bytes that are not valid UTF-8 are read as
// Latin-1 (old servers print their messages in the system code page).
std::string Texto(const QByteArray& bytes) {
    QString s = QString::fromUtf8(bytes);
    // A replacement character in the decoded text is taken as a sign of invalid UTF-8, so the
    // whole line is read again as Latin-1, which maps every byte to a character.
    if (s.contains(QChar::ReplacementCharacter))
        s = QString::fromLatin1(bytes);
    return s.toStdString();
}

}  // namespace

TThreadCopy::TThreadCopy(std::string programa, OrdenHerramienta orden, std::string usuario,
                         std::string clave)
    : programa_(std::move(programa)),
      orden_(std::move(orden)),
      usuario_(std::move(usuario)),
      clave_(std::move(clave)) {}

TThreadCopy::~TThreadCopy() {
    if (hilo_.joinable()) {
        // Cancel before join: without it, join would wait for the tool to end by itself.
        Cancelar();
        hilo_.join();
    }
}

void TThreadCopy::Resume() {
    if (!hilo_.joinable())
        hilo_ = std::thread([this] { Ejecutar(); });
}

void TThreadCopy::Esperar() {
    if (hilo_.joinable())
        hilo_.join();
}

void TThreadCopy::Senal(pid_t grupo) {
    ::kill(-grupo, SIGINT);
    ::kill(-grupo, SIGTERM);
}

void TThreadCopy::Cancelar() {
    // cancelat_ is set before the lock is taken. Either Ejecutar sees it when it records grupo_,
    // or this call sees grupo_ already set, so a cancel that comes just as the tool starts is not
    // lost.
    cancelat_ = true;
    std::lock_guard lock(mutex_);
    if (grupo_ > 0)
        Senal(grupo_);
}

std::vector<std::string> TThreadCopy::Lineas() const {
    std::lock_guard lock(mutex_);
    return lineas_;
}

void TThreadCopy::Mostrar(MensajeHilo m) {
    {
        std::lock_guard lock(mutex_);
        lineas_.push_back(m.texto);
    }
    // The line is stored under the lock, but the callback runs outside it, so alMensaje may call
    // Lineas without a deadlock.
    if (alMensaje)
        alMensaje(m);
}

void TThreadCopy::Ejecutar() {
    endedwitherror_ = false;
    error_.clear();
    {
        // A termination signal stops the tool as Cancelar does.
        auto interrupcion = SenalesTerminacion::AlInterrumpir([this] { Cancelar(); });
        QProcess p;
        p.setProgram(QString::fromStdString(programa_));
        QStringList args;
        for (const auto& a : orden_.argumentos)
            args << QString::fromStdString(a);
        p.setArguments(args);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The login goes in the environment variables that the Firebird tools read, so it never
        // appears on their command line.
        env.insert("ISC_USER", QString::fromStdString(usuario_));
        env.insert("ISC_PASSWORD", QString::fromStdString(clave_));
        p.setProcessEnvironment(env);
        // stdout and stderr are merged, so error messages stay in order among the progress lines.
        p.setProcessChannelMode(QProcess::MergedChannels);
        // A process group of its own, so that a cancel reaches the tool and
        // whatever it starts, and nothing else; the termination signals that
        // this program blocks are the tool's again, and it gets none of our
        // open files. What it creates (a backup, a restored database) is
        // its owner's alone until it is given the database's permissions.
        p.setChildProcessModifier([] {
            ::setpgid(0, 0);
            ::umask(077);
            SenalesTerminacion::DesbloquearEnHijo();
            SoloDescriptoresEstandarEnHijo();
        });
        p.start(QIODevice::ReadWrite);
        // Waits with no timeout. On failure the tool never ran: no line is shown, and alTerminar
        // still runs below.
        if (!p.waitForStarted(-1)) {
            endedwitherror_ = true;
            error_ =
                "Error creando el proceso de copia de seguridad: " + p.errorString().toStdString();
            opresult_ = -1;
        } else {
            {
                std::lock_guard lock(mutex_);
                grupo_ = static_cast<pid_t>(p.processId());
                if (cancelat_)
                    Senal(grupo_);
            }
            if (!orden_.entrada.empty())
                p.write(orden_.entrada.data(), static_cast<qint64>(orden_.entrada.size()));
            // Closing stdin after the input lets a tool that reads it see end of file instead of
            // waiting.
            p.closeWriteChannel();

            QByteArray pendiente;
            // Splits on CR or LF, so lines ending in a bare CR count too. A CRLF pair yields an
            // empty line, which is dropped, and leading tabs are removed. For example, "a\r\nb"
            // shows "a", skips the empty line and keeps "b" in pendiente until more bytes arrive
            // or fin shows it.
            auto leer = [&](bool fin) {
                pendiente += p.readAll();
                qsizetype desde = 0;
                for (qsizetype i = 0; i < pendiente.size(); ++i) {
                    char c = pendiente[i];
                    if (c == '\n' || c == '\r') {
                        QByteArray linea = pendiente.mid(desde, i - desde);
                        desde = i + 1;
                        while (!linea.isEmpty() && linea.front() == '\t')
                            linea.remove(0, 1);
                        if (!linea.isEmpty())
                            Mostrar({Texto(linea), false});
                    }
                }
                pendiente.remove(0, desde);
                if (fin && !pendiente.trimmed().isEmpty())
                    Mostrar({Texto(pendiente.trimmed()), false});
            };
            for (;;) {
                // Polls in 100 ms slices, so the loop notices the end of a process that prints
                // nothing more.
                if (p.waitForReadyRead(100)) {
                    leer(false);
                } else if (p.state() == QProcess::NotRunning) {
                    break;
                }
            }
            p.waitForFinished(-1);
            // Output can still be buffered after the process has stopped: this call collects it
            // and shows the unterminated tail.
            leer(true);
            {
                std::lock_guard lock(mutex_);
                // Cleared before reporting, so a later Cancelar does not signal a group id the
                // system may reuse.
                grupo_ = 0;
            }
            // A crash or a kill by a signal gives -1. A nonzero exit code is shown as a bare
            // number, which MotivoUltimoFallo skips.
            if (p.exitStatus() == QProcess::NormalExit) {
                opresult_ = p.exitCode();
                if (opresult_ == 0)
                    Mostrar({"Proceso Terminado.", true});
                else
                    Mostrar({std::to_string(opresult_), false});
            } else {
                opresult_ = -1;
                Mostrar({"Sin resultado", false});
            }
        }
    }
    if (cancelat_)
        opresult_ = -1;
    // The block above has already closed, so the signal hook and the QProcess are gone before
    // alTerminar runs.
    if (alTerminar)
        alTerminar();
}

}  // namespace ledra
