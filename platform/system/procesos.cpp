#include "platform/system/procesos.h"

#include "platform/system/senales_terminacion.h"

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
                actual.append(barras, '\\');
            }
            hayArgumento = true;
        } else if (c == '"') {
            if (entreComillas && i + 1 < Params.size() && Params[i + 1] == '"') {
                actual += '"';
                i += 2;
            } else {
                entreComillas = !entreComillas;
                ++i;
            }
            hayArgumento = true;
        } else if ((c == ' ' || c == '\t') && !entreComillas) {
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
    proceso.setChildProcessModifier([] { SenalesTerminacion::DesbloquearEnHijo(); });
    proceso.start(QIODevice::ReadWrite);
    if (!proceso.waitForStarted(-1)) {
        return {false, -1, proceso.errorString().toStdString()};
    }
    proceso.closeWriteChannel();
    while (proceso.state() != QProcess::NotRunning && !proceso.waitForFinished(50)) {
        if (QCoreApplication::instance() != nullptr) {
            QCoreApplication::processEvents();
        }
    }
    const bool normal = proceso.exitStatus() == QProcess::NormalExit;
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
    proceso.setInputChannelMode(QProcess::ForwardedInputChannel);
    proceso.setChildProcessModifier([] { SenalesTerminacion::DesbloquearEnHijo(); });
    proceso.start(QIODevice::ReadOnly);
    if (!proceso.waitForStarted(-1)) {
        return {};
    }
    QByteArray salida;
    while (proceso.waitForReadyRead(-1)) {
        salida += proceso.readAll();
    }
    proceso.waitForFinished(-1);
    salida += proceso.readAll();
    return DecodificarUtf8OLatin1(std::string_view(salida.constData(), salida.size()));
}

}  // namespace ledra
