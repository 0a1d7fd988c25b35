#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ledra::service {

// An error reply of the service, or a failure of the connection itself
// (kind "connection").
class ErrorCliente : public std::runtime_error {
  public:
    ErrorCliente(std::string kind, const std::string& message, std::int64_t code = 0,
                 QJsonObject reply = {})
        : std::runtime_error(message),
          kind_(std::move(kind)),
          code_(code),
          reply_(std::move(reply)) {}
    const std::string& kind() const noexcept { return kind_; }
    std::int64_t code() const noexcept { return code_; }
    const QJsonObject& reply() const noexcept { return reply_; }

  private:
    std::string kind_;
    std::int64_t code_;
    QJsonObject reply_;
};

struct ColumnaRemota {
    std::string name, type, origin;
    int size = 0, scale = 0, subType = 0;
    bool nullable = true, key = false, readOnly = true;
};

// One value of a row as the service sent it: null, a boolean, an integer
// (exact to 64 bits), a floating-point number or a text (UTF-8). Reading a
// reply costs no Qt JSON per cell; json() builds Qt's value when asked.
class CeldaRemota {
  public:
    enum class Tipo : std::uint8_t { Nulo, Logico, Entero, Real, Texto };

    CeldaRemota() = default;  // null
    explicit CeldaRemota(bool v) : tipo_(Tipo::Logico), entero_(v ? 1 : 0) {}
    explicit CeldaRemota(std::int64_t v) : tipo_(Tipo::Entero), entero_(v) {}
    explicit CeldaRemota(double v) : tipo_(Tipo::Real), real_(v) {}
    explicit CeldaRemota(std::string v) : tipo_(Tipo::Texto), texto_(std::move(v)) {}

    Tipo tipo() const noexcept { return tipo_; }
    bool esNulo() const noexcept { return tipo_ == Tipo::Nulo; }
    // False unless a boolean.
    bool logico() const noexcept { return tipo_ == Tipo::Logico && entero_ != 0; }
    // An integer as sent; a floating-point number truncated; 0 otherwise.
    std::int64_t entero() const noexcept;
    // A number; 0 otherwise.
    double real() const noexcept;
    // The text (UTF-8); empty unless a text.
    const std::string& texto() const noexcept { return texto_; }
    QJsonValue json() const;
    // The cell as JSON text (a number in the shortest form that reads back).
    std::string textoJson() const;

    friend bool operator==(const CeldaRemota&, const CeldaRemota&) = default;

  private:
    Tipo tipo_ = Tipo::Nulo;
    std::int64_t entero_ = 0;
    double real_ = 0;
    std::string texto_;
};

// One row: its cells in the order of the columns.
class FilaRemota {
  public:
    FilaRemota() = default;
    explicit FilaRemota(std::vector<CeldaRemota> celdas) : celdas_(std::move(celdas)) {}

    std::size_t size() const noexcept { return celdas_.size(); }
    bool empty() const noexcept { return celdas_.empty(); }
    const CeldaRemota& operator[](std::size_t i) const { return celdas_[i]; }
    auto begin() const noexcept { return celdas_.begin(); }
    auto end() const noexcept { return celdas_.end(); }
    // A cell as Qt's JSON value, built on demand; undefined past the end
    // (as QJsonArray::at).
    QJsonValue at(std::size_t i) const;
    QJsonArray json() const;

    friend bool operator==(const FilaRemota&, const FilaRemota&) = default;

  private:
    std::vector<CeldaRemota> celdas_;
};

// The rows a provider returned.
struct FilasRemotas {
    std::vector<ColumnaRemota> columns;
    std::vector<FilaRemota> rows;
    int indice(std::string_view columna) const;  // -1 when absent
    // The cell of a row and column; null when either is absent.
    const CeldaRemota* celda(std::size_t fila, std::string_view columna) const;
    // The same as Qt's JSON value; undefined when either is absent.
    QJsonValue valor(std::size_t fila, std::string_view columna) const;
};

// A client of the cloud data service: one TCP connection, one session.
// Calls are synchronous; use one Cliente per thread.
class Cliente {
  public:
    Cliente() = default;
    ~Cliente();
    Cliente(const Cliente&) = delete;
    Cliente& operator=(const Cliente&) = delete;

    // Throws ErrorCliente("connection") when the service cannot be reached.
    void conectar(const std::string& host, std::uint16_t port,
                  std::chrono::milliseconds timeout = std::chrono::seconds(30));
    void cerrar();
    bool conectado() const { return fd_ >= 0; }

    // TSesionMetodos.
    std::string AbrirBaseDeDatos(const std::string& Usuario, const std::string& Pass,
                                 const std::string& RutaBaseDatos);
    void BorrarInstanciaId();

    // Reads a provider's rows ("TDatosComunes" or "TDatosPlan").
    FilasRemotas leer(const std::string& clase, const std::string& proveedor,
                      const QJsonObject& params = {},
                      const std::optional<std::string>& commandText = std::nullopt);
    // Sends changes back: each {"action":"insert|modify|delete","values":{},"old":{}}.
    // Returns the reply ("applied", "returned").
    QJsonObject aplicar(const std::string& clase, const std::string& proveedor,
                        const QJsonArray& changes);

    // One request object; returns the reply, throws ErrorCliente on an error reply.
    QJsonObject llamar(QJsonObject request);

    // Raw access, for tools and tests: one frame out, one frame in.
    void enviarTrama(std::string_view body);
    void enviarBytes(std::string_view bytes);
    // The next frame's body; nothing when the service closed the connection.
    std::optional<std::string> recibirTrama();

  private:
    // Fills p with n bytes, from what was read ahead first; false when the
    // connection ended before the first byte.
    bool leerExacto(char* p, std::size_t n);

    int fd_ = -1;
    std::int64_t siguienteId_ = 0;
    std::chrono::milliseconds timeout_{30000};
    // Bytes read ahead (a reply's header and body usually come in one read).
    std::vector<char> entrada_;
    std::size_t inicio_ = 0, fin_ = 0;
};

}  // namespace ledra::service
