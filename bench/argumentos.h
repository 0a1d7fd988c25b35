#pragma once

// The benchmarks' command lines: positional numbers or a folder, and
// options with a value. "--help" prints the usage and ends with 0; an
// argument a benchmark does not take, a number that is not one, or one too
// many ends it with 2 and the usage, before anything is built or measured.

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ledra::bench {

class Argumentos {
  public:
    Argumentos(int argc, char** argv, std::string uso) : uso_(std::move(uso)) {
        for (int i = 1; i < argc; ++i) {
            const std::string_view a = argv[i];
            if (a == "--help" || a == "-h") {
                std::fputs(uso_.c_str(), stdout);
                std::exit(0);
            }
            args_.emplace_back(a);
        }
    }

    // The value of "--name VALUE" (both removed from what is left), or empty.
    std::string opcion(std::string_view nombre) {
        for (std::size_t i = 0; i < args_.size(); ++i) {
            if (args_[i] != nombre)
                continue;
            if (i + 1 >= args_.size())
                fallo(std::string(nombre) + " necesita un valor");
            std::string valor = args_[i + 1];
            args_.erase(args_.begin() + static_cast<long>(i),
                        args_.begin() + static_cast<long>(i) + 2);
            return valor;
        }
        return {};
    }

    // A whole number of at least `minimo` from an option's value.
    long numero(std::string_view texto, std::string_view que, long minimo = 1) {
        const std::string t(texto);
        char* fin = nullptr;
        const long v = std::strtol(t.c_str(), &fin, 10);
        if (t.empty() || *fin != '\0' || v < minimo)
            fallo(std::string(que) + ": \"" + t + "\" no es un número entero mayor o igual que " +
                  std::to_string(minimo));
        return v;
    }

    // The next positional number, or `defecto` when there is none.
    long posicional(std::string_view que, long defecto, long minimo = 1) {
        if (siguiente_ >= args_.size())
            return defecto;
        const std::string& a = args_[siguiente_++];
        if (a.starts_with("-"))
            fallo("opción desconocida: " + a);
        return numero(a, que, minimo);
    }

    // The next positional folder or file, or empty when there is none.
    std::string ruta() {
        if (siguiente_ >= args_.size())
            return {};
        const std::string& a = args_[siguiente_++];
        if (a.starts_with("-"))
            fallo("opción desconocida: " + a);
        return a;
    }

    // Everything given has been taken.
    void fin() {
        if (siguiente_ < args_.size())
            fallo(args_[siguiente_].starts_with("-") ? "opción desconocida: " + args_[siguiente_]
                                                     : "argumento de más: " + args_[siguiente_]);
    }

    [[noreturn]] void fallo(const std::string& motivo) const {
        std::fprintf(stderr, "%s\n%s", motivo.c_str(), uso_.c_str());
        std::exit(2);
    }

  private:
    std::string uso_;
    std::vector<std::string> args_;
    std::size_t siguiente_ = 0;
};

}  // namespace ledra::bench
