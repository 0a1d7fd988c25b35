#include "admin/shell/principal/linea_ordenes.h"

namespace ledra {

ModoArranque LeerLineaOrdenes(std::vector<std::string> args,
                              const std::function<std::optional<std::string>()>& leerLinea,
                              const std::function<std::optional<std::string>()>& leerVariable) {
    ModoArranque m;
    for (size_t i = 0; i < args.size();) {
        if (args[i] == "--installation" && i + 1 < args.size()) {
            m.instalacion = args[i + 1];
            args.erase(args.begin() + static_cast<long>(i),
                       args.begin() + static_cast<long>(i) + 2);
        } else if (args[i].rfind("--installation=", 0) == 0) {
            m.instalacion = args[i].substr(15);
            args.erase(args.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
    if (args.empty())
        return m;
    if (args[0] == "0" || args[0] == "1" || args[0] == "2") {
        m.TipoLlamada = args[0];
        m.restringido = args[0] == "0";
        return m;
    }
    m.desatendido = true;
    std::optional<std::string> clave;
    if (args.size() >= 2 && args[1] == "-")
        clave = leerLinea ? leerLinea() : std::nullopt;
    else if (args.size() >= 2)
        clave = args[1];
    else
        clave = leerVariable ? leerVariable() : std::nullopt;
    m.password = clave.value_or(std::string());
    return m;
}

}  // namespace ledra
