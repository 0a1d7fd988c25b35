/*
 * Writes the help text of ledra7-admin: general help that lists every command and the general
 * options, and help for one command with its own options. Both end with kClave, which explains how
 * the SYSDBA password is read and what the exit statuses mean. Opciones lines up option names in a
 * column of 26 characters.
 */
#include "cli/ayuda.h"

namespace ledra::cli {

namespace {

void Opciones(const std::vector<Opcion>& opciones, std::ostream& s) {
    for (const auto& o : opciones) {
        std::string izq = "  " + o.nombre + (o.valor.empty() ? "" : " " + o.valor);
        // Columns counted in characters, not bytes (the values are Spanish).
        std::size_t ancho = 0;
        // UTF-8 continuation bytes (10xxxxxx) are not counted. For example, "  --año" has 8 bytes
        // but 7 characters, so it gets 19 spaces of padding.
        for (unsigned char c : izq)
            ancho += (c & 0xC0) != 0x80;
        // A left part of 26 characters or more still gets one space before the help text.
        s << izq << std::string(ancho < 26 ? 26 - ancho : 1, ' ') << o.ayuda << "\n";
    }
}

const char* kClave =
    "La clave de SYSDBA se toma de LEDRA7_SYSDBA_PASSWORD, de una línea de la entrada estándar "
    "con --password-stdin, o se pide en el terminal sin eco; nunca de la línea de órdenes.\n"
    "Estado de salida: 0 cuando todo lo pedido salió bien; 1 cuando algo falló (una línea por "
    "base de datos dice qué); 2 con argumentos mal puestos; 128 + señal si se interrumpió.\n";

}  // namespace

void AyudaGeneral(std::ostream& s) {
    s << "Uso: ledra7-admin ORDEN [OPCIONES]\n\n"
         "La instalación de Ledra7 desde la línea de órdenes: las mismas operaciones que las "
         "ventanas del administrador.\n\nÓrdenes:\n";
    for (const auto& o : Ordenes()) {
        std::string izq = "  " + o.nombre;
        // Command names are padded by byte count to 14 columns, with at least one space.
        s << izq << std::string(izq.size() < 14 ? 14 - izq.size() : 1, ' ') << o.resumen << "\n";
    }
    s << "\nOpciones generales:\n";
    Opciones(OpcionesGenerales(), s);
    s << "\n" << kClave << "\n'ledra7-admin ORDEN --help' explica cada orden.\n";
}

void AyudaOrden(const Orden& o, std::ostream& s) {
    s << "Uso: ledra7-admin " << o.nombre << (o.uso.empty() ? "" : " " + o.uso) << " [OPCIONES]\n\n"
      << o.resumen << "\n";
    if (!o.opciones.empty()) {
        s << "\nOpciones:\n";
        Opciones(o.opciones, s);
    }
    s << "\nOpciones generales:\n";
    Opciones(OpcionesGenerales(), s);
    s << "\n" << kClave;
}

}  // namespace ledra::cli
