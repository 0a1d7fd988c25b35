/*
 * Helpers shared by the service tests. They provide the delivered template databases, copying and
 * opening them through the db layer, an in-process TCP server, and probes for free or listening
 * loopback ports. Proceso forks and execs a real program, feeds it a text on standard input and
 * redirects its standard output and error into one file. That file can be reread at any time with
 * log(). The child is reaped by esperar or, if still running, killed with SIGKILL when the object
 * is destroyed.
 */
#include "entorno_servicio.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "entregadas.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"

namespace ledra::test {

namespace fs = std::filesystem;

const Plantillas& plantillas() {
    // A function-local static: both paths are computed once, on the first call.
    static const Plantillas p{BasesEntregadas() / "AdministradorLedra7SQL.GDB",
                              BasesEntregadas() / "PLANTILLALEDRA7SQL.FDB"};
    return p;
}

std::string copiaContabilidad(const fs::path& dir, const std::string& name) {
    const fs::path destino = dir / name;
    // overwrite_existing means a second copy with the same name replaces the first.
    fs::copy_file(plantillas().contabilidad, destino, fs::copy_options::overwrite_existing);
    return destino.string();
}

std::unique_ptr<db::Database> abrir(const std::string& location, const std::string& password) {
    // Always connects as SYSDBA with the ISO8859_1 character set; only the password varies.
    auto db = std::make_unique<db::Database>(
        location,
        std::vector<std::string>{"USER_NAME=SYSDBA", "PASSWORD=" + password, "lc_ctype=ISO8859_1"});
    db->open();
    return db;
}

void ejecutar(db::Database& db, const std::vector<std::string>& sqls) {
    // All statements share one transaction, committed only after the last has run. If executeSql
    // throws, commit is never reached.
    db::Transaction tr(db);
    for (const auto& s : sqls)
        db::executeSql(db, tr, s);
    tr.commit();
}

std::string consultar(db::Database& db, const std::string& sql) {
    db::Transaction tr(db);
    db::Statement st(db, tr, sql);
    st.openCursor();
    // Only column 0 of the first row is read; an empty result yields the text "<no row>".
    std::string r = st.fetch() ? st.value(0u).asString() : "<no row>";
    st.closeCursor();
    tr.commit();
    return r;
}

service::OpcionesServidor ServidorDePrueba::opcionesPorDefecto() {
    service::OpcionesServidor o;
    o.direccion = "127.0.0.1";
    // Port 0 lets the system choose; puerto() reads the chosen port back from the server.
    o.puerto = 0;
    o.sesion.permitirRutasLocales = true;
    return o;
}

ServidorDePrueba::ServidorDePrueba(service::OpcionesServidor opciones)
    : servidor_(std::make_unique<service::DSServer>(datos_, std::move(opciones))) {
    servidor_->Start();
}

std::uint16_t puertoLibre() {
    // Binds to port 0 on loopback and asks getsockname which port the kernel assigned, then closes
    // the socket so the port is free. Nothing holds it afterwards.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

bool escuchando(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A successful connect means something accepted on that port.
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

// Polls every 50 ms and returns true as soon as the state matches. With the 15-second default that
// is about 300 probes before it returns false.
bool esperarEscucha(std::uint16_t port, bool estado, std::chrono::milliseconds timeout) {
    const auto fin = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < fin) {
        if (escuchando(port) == estado)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

Proceso::Proceso(const std::string& programa, const std::vector<std::string>& args,
                 const fs::path& logFile, const std::string& stdinText)
    : log_(logFile) {
    int entrada[2];
    if (::pipe(entrada) != 0)
        throw std::runtime_error("pipe");
    pid_ = ::fork();
    // In the child, standard input becomes the pipe's read end, and the log, truncated with mode
    // 0600, takes both output streams. argv[0] is the program path. If execv fails, the child
    // exits with 127.
    if (pid_ == 0) {
        ::dup2(entrada[0], STDIN_FILENO);
        ::close(entrada[0]);
        ::close(entrada[1]);
        const int fd = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, STDERR_FILENO);
        ::dup2(fd, STDOUT_FILENO);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(programa.c_str()));
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(programa.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(entrada[0]);
    // The parent writes the whole text and then closes its end, so the child reads end-of-file
    // after the text.
    if (!stdinText.empty()) [[maybe_unused]]
        auto w = ::write(entrada[1], stdinText.data(), stdinText.size());
    ::close(entrada[1]);
}

Proceso::~Proceso() {
    // pid_ is -1 once esperar has reaped the child, so a finished process is not signalled again.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

void Proceso::senal(int s) {
    if (pid_ > 0)
        ::kill(pid_, s);
}

int Proceso::esperar(std::chrono::milliseconds timeout) {
    const auto fin = std::chrono::steady_clock::now() + timeout;
    while (pid_ > 0) {
        int st = 0;
        // WNOHANG makes waitpid return at once, so the loop can poll every 20 ms against the
        // deadline.
        const pid_t r = ::waitpid(pid_, &st, WNOHANG);
        if (r == pid_) {
            pid_ = -1;
            // A signal death is reported as 128 plus the signal, so SIGKILL (9) gives 137. On
            // timeout pid_ stays set, so a later esperar or the destructor still reaps the child.
            return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        }
        if (std::chrono::steady_clock::now() >= fin)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

std::string Proceso::log() const {
    // Rereads the file on each call, so it returns whatever the child has written so far.
    std::ifstream in(log_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace ledra::test
