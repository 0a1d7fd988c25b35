// Imports the journal of a link folder into a database and says "paso" on
// standard output at every step of progress, so that a test can kill it
// halfway. Arguments: database, link folder, records per batch.
#include <iostream>
#include <string>

#include "admin/imports/predecessor/datos_importacion.h"
#include "admin/shell/interaccion/interaccion_guion.h"
#include "components/avance_proceso.h"

namespace {

class AvanceSalida final : public ledra::AvanceProceso {
  public:
    void iniciar(const std::string&, int) override {}
    void paso() override { std::cout << "paso" << std::endl; }
    void texto(const std::string&) override {}
    bool cancelado() const override { return false; }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "uso: importar_ledra7_hijo BASE CARPETA REGISTROS_POR_LOTE\n";
        return 2;
    }
    try {
        ledra::InteraccionGuion ui;
        ledra::Credenciales c;
        c.Clave = "masterkey";
        ledra::TDatosImportacion d(c, ui);
        d.RutaBaseDatosSeleccionada = argv[1];
        d.RutaEnlaceN7 = argv[2];
        d.Politica.RegistrosPorLote = std::stoi(argv[3]);
        d.PreguntarRechazos = false;
        d.LeerIDSYSDBA();
        AvanceSalida avance;
        d.ImportarDiario(avance);
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    return 0;
}
