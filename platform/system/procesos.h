#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ledra {

// How a program started by ShellExecute_AndWait went.
struct ResultadoEjecucion {
    bool iniciado = false;  // false: it could not be started, see error
    int codigoSalida = -1;  // its exit code; -1 when it did not end normally
    std::string error;      // the system's text when it could not be started
};

// Splits a parameter text into arguments the way Windows programs split their
// command line: blanks separate arguments; double quotes group blanks into
// one argument and are dropped ("" gives an empty argument); inside quotes,
// "" is a literal quote; \" is a literal quote anywhere, and 2n backslashes
// before a quote stand for n backslashes. Other backslashes are plain text.
std::vector<std::string> DividirParametros(std::string_view Params);

// Starts the program FileName with the arguments in Params (split by
// DividirParametros; no shell is involved) and waits for it to end. RutaDirectorio is the working
// folder (the current one when empty). The program's standard input is closed; its output goes to
// ours. While it runs, pending Qt events are processed every 50 ms when a
// QCoreApplication exists, so a window stays responsive. When it cannot be
// started, the result says why; the caller shows it.
ResultadoEjecucion ShellExecute_AndWait(const std::string& FileName, const std::string& Params,
                                        const std::string& RutaDirectorio);

// Runs CommandLine with /bin/sh -c in the folder Work (the current one when
// empty), standard output and standard error merged, standard input
// inherited; waits for it and returns all it wrote, decoded as UTF-8 with
// stray bytes read as Latin-1. Empty when it cannot be started.
//
// CommandLine is run by the shell as it is: callers must build it only from
// the program's own texts, never from text a user or a file supplied.
std::string GetDosOutput(const std::string& CommandLine, const std::string& Work);

// For a child process between fork and exec: marks every descriptor above
// standard input, output and error close-on-exec, so that the program it
// runs gets only those three and never this program's database files (whose
// locks it would otherwise keep after this program ends). Async-signal-safe.
void SoloDescriptoresEstandarEnHijo() noexcept;

}  // namespace ledra
