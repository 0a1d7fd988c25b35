/*
 * Runs external programs through QProcess. ShellExecute_AndWait starts a program directly with
 * arguments split by DividirParametros and waits for it, while GetDosOutput runs a command line
 * through /bin/sh and collects everything it prints. Both install the same child-side hook, run
 * after fork and before exec, that unblocks the termination signals and marks every descriptor
 * above 2 close-on-exec.
 */
#include "platform/system/procesos.h"

#include "platform/system/senales_terminacion.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>

#include "platform/system/texto.h"

namespace ledra {

namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace

std::vector<std::string> DividirParametros(std::string_view Params) {
    std::vector<std::string> argumentos;
    std::string actual;
    bool hayArgumento = false;
    bool entreComillas = false;
    std::size_t i = 0;
    while (i < Params.size()) {
        const char c = Params[i];
        // A run of backslashes is counted first, since its meaning depends on what follows.
        // Example: three backslashes and a quote give one backslash and a literal quote; two
        // backslashes and a quote give one backslash, and the quote then opens or closes a quoted
        // part.
        if (c == '\\') {
            std::size_t barras = 0;
            while (i < Params.size() && Params[i] == '\\') {
                ++barras, ++i;
            }
            if (i < Params.size() && Params[i] == '"') {
                actual.append(barras / 2, '\\');
                if (barras % 2 == 1) {
                    actual += '"';
                    ++i;
                }
            } else {
                // Backslashes not followed by a quote are kept as they are.
                actual.append(barras, '\\');
            }
            hayArgumento = true;
        } else if (c == '"') {
            // Inside quotes, "" gives one literal quote and consumes both characters.
            if (entreComillas && i + 1 < Params.size() && Params[i + 1] == '"') {
                actual += '"';
                i += 2;
            } else {
                entreComillas = !entreComillas;
                ++i;
            }
            // Set even for a bare pair of quotes, so "" yields an empty argument instead of
            // nothing.
            hayArgumento = true;
        } else if ((c == ' ' || c == '\t') && !entreComillas) {
            // Runs of blanks outside quotes end the current argument only once, so repeated blanks
            // never create empty arguments.
            if (hayArgumento) {
                argumentos.push_back(std::move(actual));
                actual.clear();
                hayArgumento = false;
            }
            ++i;
        } else {
            actual += c;
            hayArgumento = true;
            ++i;
        }
    }
    if (hayArgumento) {
        argumentos.push_back(std::move(actual));
    }
    return argumentos;
}

void SoloDescriptoresEstandarEnHijo() noexcept {
    // CLOSE_RANGE_CLOEXEC only marks the descriptors instead of closing them, so they stay usable
    // until exec.
    if (::syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC) == 0)
        return;
    // Kernels before 5.11: one descriptor at a time.
    rlimit limite{};
    // When the limit cannot be read or is unlimited, descriptors up to 65536 are marked.
    const long hasta = ::getrlimit(RLIMIT_NOFILE, &limite) == 0 && limite.rlim_cur != RLIM_INFINITY
                           ? static_cast<long>(limite.rlim_cur)
                           : 65536;
    for (long fd = 3; fd < hasta; ++fd) {
        // F_GETFD fails on numbers that are not open, and those are skipped.
        const int banderas = ::fcntl(static_cast<int>(fd), F_GETFD);
        if (banderas >= 0)
            ::fcntl(static_cast<int>(fd), F_SETFD, banderas | FD_CLOEXEC);
    }
}

ResultadoEjecucion ShellExecute_AndWait(const std::string& FileName, const std::string& Params,
                                        const std::string& RutaDirectorio) {
    QProcess proceso;
    proceso.setProgram(Q(FileName));
    QStringList argumentos;
    for (const auto& a : DividirParametros(Params)) {
        argumentos << Q(a);
    }
    proceso.setArguments(argumentos);
    if (!RutaDirectorio.empty()) {
        proceso.setWorkingDirectory(Q(RutaDirectorio));
    }
    proceso.setProcessChannelMode(QProcess::ForwardedChannels);
    // The lambda runs in the child between fork and exec, so it may only do async-signal-safe
    // work.
    proceso.setChildProcessModifier([] {
        SenalesTerminacion::DesbloquearEnHijo();
        SoloDescriptoresEstandarEnHijo();
    });
    proceso.start(QIODevice::ReadWrite);
    if (!proceso.waitForStarted(-1)) {
        return {false, -1, proceso.errorString().toStdString()};
    }
    // Opened read-write only so its input can be closed here: the child reads end-of-file at once.
    proceso.closeWriteChannel();
    // Waiting in 50 ms slices lets the event loop run between them when an application object
    // exists.
    while (proceso.state() != QProcess::NotRunning && !proceso.waitForFinished(50)) {
        if (QCoreApplication::instance() != nullptr) {
            QCoreApplication::processEvents();
        }
    }
    const bool normal = proceso.exitStatus() == QProcess::NormalExit;
    // A crash gives exit code -1, even though the program did start.
    return {true, normal ? proceso.exitCode() : -1, {}};
}

std::string GetDosOutput(const std::string& CommandLine, const std::string& Work) {
    QProcess proceso;
    proceso.setProgram(QStringLiteral("/bin/sh"));
    proceso.setArguments({QStringLiteral("-c"), Q(CommandLine)});
    if (!Work.empty()) {
        proceso.setWorkingDirectory(Q(Work));
    }
    proceso.setProcessChannelMode(QProcess::MergedChannels);
    // The child reads this program's own standard input.
    proceso.setInputChannelMode(QProcess::ForwardedInputChannel);
    proceso.setChildProcessModifier([] {
        SenalesTerminacion::DesbloquearEnHijo();
        SoloDescriptoresEstandarEnHijo();
    });
    proceso.start(QIODevice::ReadOnly);
    if (!proceso.waitForStarted(-1)) {
        return {};
    }
    QByteArray salida;
    // waitForReadyRead returns false once the process has ended, so the loop collects output until
    // then; whatever arrived last is read after the process has finished.
    while (proceso.waitForReadyRead(-1)) {
        salida += proceso.readAll();
    }
    proceso.waitForFinished(-1);
    salida += proceso.readAll();
    return DecodificarUtf8OLatin1(std::string_view(salida.constData(), salida.size()));
}

}  // namespace ledra
