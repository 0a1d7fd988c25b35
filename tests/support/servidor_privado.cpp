/*
 * Builds and runs a Firebird server confined to a temporary root. The constructor lays out the
 * root, writes its configuration and makes its security database and SYSDBA with isql, then starts
 * the server. Arrancar and Parar manage one child process, and a pid_ of -1 means stopped, so
 * either may be called again harmlessly. Every child goes through Lanzar, which points FIREBIRD
 * and FIREBIRD_LOCK at the root.
 */
#include "servidor_privado.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace ledra::test {
namespace {

const fs::path kInstalacion = "/usr/lib/x86_64-linux-gnu/firebird/3.0";
const char* kServidor = "/usr/sbin/firebird";
const char* kIsql = "/usr/bin/isql-fb";

// Binds a socket to port 0 on loopback so the kernel picks an unused port, reads which one with
// getsockname and closes the socket, returning the number in host byte order.
int PuertoLibre() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0)
        throw std::runtime_error("socket failed");
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t n = sizeof a;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) != 0) {
        ::close(s);
        throw std::runtime_error("no free port on 127.0.0.1");
    }
    ::close(s);
    return ntohs(a.sin_port);
}

// True when a TCP connection to the port on loopback succeeds, that is, when something accepts
// there; Arrancar uses it to tell the server is ready.
bool Escucha(int puerto) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0)
        return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(puerto));
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

void Escribir(const fs::path& f, const std::string& texto) {
    std::ofstream o(f, std::ios::binary);
    o << texto;
    // The stream's state after the write reflects a failed open as well as a failed write.
    if (!o)
        throw std::runtime_error("cannot write " + f.string());
}

// Runs a program with the server's own settings in its environment (never in
// this process's: the test's embedded engine keeps the installation's).
pid_t Lanzar(const fs::path& raiz, const std::vector<std::string>& args, int entrada) {
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        ::setenv("FIREBIRD", raiz.c_str(), 1);
        ::setenv("FIREBIRD_LOCK", (raiz / "lock").c_str(), 1);
        ::unsetenv("ISC_USER");
        ::unsetenv("ISC_PASSWORD");
        // When entrada is not negative it becomes the child's standard input; -1 leaves the
        // inherited one.
        if (entrada >= 0) {
            ::dup2(entrada, 0);
            ::close(entrada);
        }
        // Only the standard descriptors go to the child: the test's own
        // database files must not stay open in a server that outlives it.
        for (int fd = 3; fd < 1024; ++fd)
            ::close(fd);
        // execv does no path search, so args[0] must be a full path; if it fails the child ends at
        // once with 127.
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

// isql with a script on its standard input; true when it ends with 0.
bool Isql(const fs::path& raiz, const std::vector<std::string>& args, const std::string& guion) {
    int p[2];
    if (::pipe(p) != 0)
        throw std::runtime_error("pipe failed");
    // -q quiets isql and -bail stops it at the first failing statement, so a failing script gives
    // a nonzero exit.
    std::vector<std::string> todo{kIsql, "-q", "-bail"};
    todo.insert(todo.end(), args.begin(), args.end());
    // Lanzar closes every descriptor above 2 in the child, so only the parent holds the pipe's
    // write end, and closing it gives isql end of file.
    const pid_t pid = Lanzar(raiz, todo, p[0]);
    ::close(p[0]);
    // A short write makes the result false even when isql exits with 0.
    const ssize_t escrito = ::write(p[1], guion.data(), guion.size());
    ::close(p[1]);
    int estado = 0;
    ::waitpid(pid, &estado, 0);
    return escrito == static_cast<ssize_t>(guion.size()) && WIFEXITED(estado) &&
           WEXITSTATUS(estado) == 0;
}

// "Pr" plus ten random lowercase letters, e.g. "Prqkzmabcdwe".
std::string PasswordAlAzar() {
    std::random_device r;
    std::string p = "Pr";
    for (int i = 0; i < 10; ++i)
        p += static_cast<char>('a' + r() % 26);
    return p;
}

}  // namespace

// raiz_ is made with false, so it sits under the system temporary folder rather than the shared
// server's data folder.
ServidorPrivado::ServidorPrivado() : raiz_(false), password_(PasswordAlAzar()) {
    const fs::path r = raiz_.path();
    datos_ = r / "datos";
    fs::create_directories(datos_);
    fs::create_directories(r / "lock");
    // plugins and lib are used straight from the installation through symlinks.
    for (const char* d : {"plugins", "lib"})
        fs::create_directory_symlink(kInstalacion / d, r / d);
    // The character sets are only found in a real folder under the root.
    fs::copy(kInstalacion / "intl", r / "intl",
             fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    fs::copy_file(kInstalacion / "firebird.msg", r / "firebird.msg");
    fs::copy_file("/etc/firebird/3.0/plugins.conf", r / "plugins.conf");
    // The port is chosen before firebird.conf is written, since the file fixes it; Arrancar reuses
    // it, so host() stays the same across restarts.
    puerto_ = PuertoLibre();
    const std::string seguridad = (r / "security3.fdb").string();
    // The security database is named in both files: firebird.conf's default
    // would otherwise be the installation's.
    Escribir(r / "firebird.conf", "RemoteServicePort = " + std::to_string(puerto_) +
                                      "\nRemoteBindAddress = 127.0.0.1\nUdfAccess = None\n"
                                      "SecurityDatabase = " +
                                      seguridad + "\n");
    // The alias security.db names the security database for the second isql call below;
    // RemoteAccess = false keeps it from being opened over the network.
    Escribir(r / "databases.conf",
             "security.db = " + seguridad + "\n{\n  RemoteAccess = false\n}\n");
    // The first call creates the security database directly by path; the second opens it by alias
    // as SYSDBA and adds SYSDBA with the random password under the Srp plugin.
    if (!Isql(r, {}, "create database '" + seguridad + "';\nquit;\n") ||
        !Isql(
            r, {"-user", "SYSDBA", "security.db"},
            "create user SYSDBA password '" + password_ + "' using plugin Srp;\ncommit;\nquit;\n"))
        throw std::runtime_error("the private server's security database could not be made");
    Arrancar();
}

ServidorPrivado::~ServidorPrivado() {
    if (pid_ > 0)
        Parar();
}

void ServidorPrivado::Arrancar() {
    if (pid_ > 0)
        return;
    pid_ = Lanzar(raiz_.path(), {kServidor}, -1);
    // Up to 200 tries 50 ms apart, about 10 seconds: returns once the port accepts, throws at once
    // if the child has already exited.
    for (int i = 0; i < 200; ++i) {
        if (Escucha(puerto_))
            return;
        int estado = 0;
        if (::waitpid(pid_, &estado, WNOHANG) == pid_) {
            pid_ = -1;
            throw std::runtime_error("the private server ended at start");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // On timeout the still-running child is stopped before throwing, so no server process is left.
    Parar();
    throw std::runtime_error("the private server did not listen on its port");
}

void ServidorPrivado::Parar() {
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGTERM);
    int estado = 0;
    // After SIGTERM it waits up to about 10 seconds (200 × 50 ms); a child still alive then is
    // sent SIGKILL and reaped.
    for (int i = 0; i < 200; ++i) {
        if (::waitpid(pid_, &estado, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &estado, 0);
    pid_ = -1;
}

std::string ServidorPrivado::host() const {
    return "127.0.0.1/" + std::to_string(puerto_);
}

}  // namespace ledra::test
