// A realistic total import, and the faults a site meets: the user's stop
// and a killed process in the middle of the journal.
#include <gtest/gtest.h>

#include <signal.h>

// GCC 12 takes the text alternative of an answer built from a bool for
// uninitialised (a false positive of its variant analysis).
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <QProcess>
#include <cmath>
#include <fstream>
#include <set>

#include "ayudas_importacion.h"
#include "components/avance_proceso.h"

using namespace ledra;
using namespace ledra::test;

namespace {

using Filas = std::vector<std::vector<std::string>>;

// Stops once the import has looked this many times whether to stop.
class AvanceQueSeDetiene final : public AvanceProceso {
  public:
    explicit AvanceQueSeDetiene(int consultas) : restantes_(consultas) {}
    void iniciar(const std::string&, int) override {}
    void paso() override {}
    void texto(const std::string&) override {}
    bool cancelado() const override { return --restantes_ < 0; }

  private:
    mutable int restantes_;
};

// Entries whose debit and credit differ.
std::int64_t descuadrados(const EmpresaPrueba& e) {
    return static_cast<std::int64_t>(
        e.Filas("SELECT TIPOX_DIA, NUMASIENTOORIGINAL_DIA FROM DIARIO GROUP BY 1, 2 HAVING "
                "ABS(SUM(IMPORTEDEBE_DIA) - SUM(IMPORTEHABER_DIA)) > 0.001")
            .size());
}

void comprobarCompleto(const EmpresaPrueba& e, const ExportacionGenerada& g) {
    EXPECT_EQ(e.Valor("SELECT COUNT(*) FROM DIARIO"), g.lineasDiario);
    EXPECT_EQ(e.Valor("SELECT COUNT(DISTINCT TIPOX_DIA || '/' || NUMASIENTOREORDENADO_DIA || '/' "
                      "|| LINEA_DIA) FROM DIARIO"),
              g.lineasDiario);
    EXPECT_EQ(e.Valor("SELECT COUNT(*) FROM CONVERSIONL7"), g.lineasDiario);
    EXPECT_EQ(descuadrados(e), 0);
}

}  // namespace

TEST(TotalImport, ARealisticExportBalancesAndImportingItAgainChangesNothing) {
    EmpresaPrueba e;
    auto g = GenerarExportacion(e.enlace, 300, 2000, 7);
    {
        // One bad journal line in an entry of its own and one account code
        // too long for its column.
        std::ofstream d(e.enlace / "XDIARIO.TXT", std::ios::binary | std::ios::app);
        d << "0\t99999\t1\t31/12/2024\t439100001\t1\t\t01\tMALO\t\t\tD\t5\t\t\t0\t\t0\r\n";
        std::ofstream a(e.enlace / "XSUBCTAS.TXT", std::ios::binary | std::ios::app);
        a << "4391000000000\tDEMASIADO LARGA\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\tMADRID\r\n";
    }
    InteraccionGuion ui;
    auto d = e.Importacion(ui);
    AvanceNulo avance;
    std::vector<std::string> pasos;
    EXPECT_TRUE(d->ImportacionTotalFicheros(
        avance, [&](const TDatosImportacion::PasoTotal& p) { pasos.push_back(p.nombre); },
        nullptr));
    EXPECT_EQ(pasos,
              (std::vector<std::string>{"Cuentas de Mayor", "Cuentas Auxiliares", "Conceptos",
                                        "Tipos de Diario", "Tipos de Carteras", "Tipos de Iva",
                                        "Diario", "Cartera", "Libro del Iva"}));
    EXPECT_TRUE(ui.notificaciones("AvisoError").empty());
    comprobarCompleto(e, g);
    EXPECT_EQ(e.Valor("SELECT COUNT(*) FROM CUENTASAUXILIARES WHERE CODIGO_CTA STARTING WITH "
                      "'439' OR CODIGO_CTA STARTING WITH '579' OR CODIGO_CTA STARTING WITH '609' "
                      "OR CODIGO_CTA STARTING WITH '709'"),
              300);

    // The balances that the recalculation left equal those of the files.
    auto filas = e.Filas(
        "SELECT CODIGO_CTA, MES01DEBE_CTA + MES02DEBE_CTA + MES03DEBE_CTA + MES04DEBE_CTA + "
        "MES05DEBE_CTA + MES06DEBE_CTA + MES07DEBE_CTA + MES08DEBE_CTA + MES09DEBE_CTA + "
        "MES10DEBE_CTA + MES11DEBE_CTA + MES12DEBE_CTA, MES01HABER_CTA + MES02HABER_CTA + "
        "MES03HABER_CTA + MES04HABER_CTA + MES05HABER_CTA + MES06HABER_CTA + MES07HABER_CTA + "
        "MES08HABER_CTA + MES09HABER_CTA + MES10HABER_CTA + MES11HABER_CTA + MES12HABER_CTA "
        "FROM CUENTASAUXILIARES");
    int comparadas = 0;
    for (const auto& f : filas) {
        auto it = g.saldos.find(f[0]);
        if (it == g.saldos.end())
            continue;
        ++comparadas;
        EXPECT_NEAR(std::stod(f[1]), it->second.first, 0.005) << f[0];
        EXPECT_NEAR(std::stod(f[2]), it->second.second, 0.005) << f[0];
    }
    EXPECT_EQ(comparadas, static_cast<int>(g.saldos.size()));

    // Every VAT record is tied to a journal line of its own entry, and its
    // bases and quotas add up to what the file says.
    auto libros = e.Filas(
        "SELECT L.TIPOX_LIVA || '/' || L.SOPOR_REPER_LIVA || '/' || L.CONTADOR_LIVA, "
        "D.TIPOX_DIA, D.NUMASIENTOREORDENADO_DIA, L.SUMBASEIMPONIBLE_LIVA, L.SUMIMPORTEIVA_LIVA "
        "FROM LIBROIVA L LEFT JOIN DIARIO D ON D.IDDIARIO_DIA = L.ID_DIARIO_LIVA");
    EXPECT_EQ(libros.size(), g.facturas.size());
    for (const auto& f : libros) {
        auto it = g.facturas.find(f[0]);
        ASSERT_NE(it, g.facturas.end()) << f[0];
        EXPECT_EQ(f[1], std::to_string(it->second.serie)) << f[0];
        EXPECT_EQ(f[2], std::to_string(it->second.asiento)) << f[0];
        EXPECT_NEAR(std::stod(f[3]), it->second.bases, 0.005) << f[0];
        EXPECT_NEAR(std::stod(f[4]), it->second.cuotas, 0.005) << f[0];
    }
    // Every portfolio document is tied to its holder's journal line, and
    // its due dates add up to its amount.
    auto documentos = e.Filas(
        "SELECT C.TIPOX_CAR || '/' || C.CARTERA_CAR || '/' || C.NUMEROVTO_CAR || '/' || "
        "C.CUENTA_CAR, C.IMPORTEFACTURA_CAR, (SELECT SUM(V.IMPORTEVTO_VTO) FROM VTOSCARTERA V "
        "WHERE V.ID_CARTERA_VTO = C.IDCARTERA_CAR), D.CUENTA_DIA FROM CARTERA C LEFT JOIN "
        "DIARIO D ON D.IDDIARIO_DIA = C.ID_DIARIO_CAR");
    EXPECT_EQ(documentos.size(), g.documentos.size());
    for (const auto& f : documentos) {
        auto it = g.documentos.find(f[0]);
        ASSERT_NE(it, g.documentos.end()) << f[0];
        EXPECT_NEAR(std::stod(f[1]), it->second, 0.005) << f[0];
        EXPECT_NEAR(std::stod(f[2]), it->second, 0.005) << f[0];
        EXPECT_EQ(f[0].substr(f[0].rfind('/') + 1), f[3]) << f[0];
    }
    EXPECT_EQ(e.Valor("SELECT COUNT(*) FROM VTOSCARTERA"), g.vencimientos);
    // The VAT-book counters are the highest key of each series and kind.
    EXPECT_EQ(e.Filas("SELECT NUMHOJA0_S_EMP, NUMHOJA1_S_EMP, NUMHOJA0_R_EMP, NUMHOJA1_R_EMP "
                      "FROM EMPRESAS"),
              (Filas{{std::to_string(g.contadores["0/S"]), std::to_string(g.contadores["1/S"]),
                      std::to_string(g.contadores["0/R"]), std::to_string(g.contadores["1/R"])}}));

    // Every rejected record is in the run's log, with its texts, file and
    // line; the question to see it comes after the run.
    std::string log = e.LeerLog("ErroresTotal.log");
    EXPECT_NE(log.find("Error en el traspaso de Cuentas Auxiliares. Codigo: 4391000000000 / "
                       "Nombre: DEMASIADO LARGA / Motivo: "),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Error en el traspaso de Apuntes de Diario. Nº Asiento Original: 99999 / "
                       "Fecha Asiento: 31/12/2024 / Linea Apunte: 1 / Cuenta: 439100001 / "
                       "Concepto: MALO / Importe: 5 / Motivo: "),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("XDIARIO.TXT, línea " + std::to_string(g.lineasDiario + 1)),
              std::string::npos);
    EXPECT_FALSE(e.ExisteLog("XDIARIO.log"));
    EXPECT_EQ(d->ErroresTotalAVer(),
              std::vector<std::filesystem::path>{e.enlace / "ErroresTotal.log"});

    auto primera = Huella(e);
    InteraccionGuion ui2;
    auto d2 = e.Importacion(ui2);
    EXPECT_TRUE(d2->ImportacionTotalFicheros(avance, nullptr, nullptr));
    EXPECT_TRUE(ui2.notificaciones("AvisoError").empty());
    EXPECT_EQ(Huella(e), primera);
}

TEST(TotalImport, AFailingStepAsksAndCancelarSkipsTheRest) {
    EmpresaPrueba e;
    GenerarExportacion(e.enlace, 10, 10, 1);
    std::filesystem::remove(e.enlace / "XCONCEPT.TXT");
    InteraccionGuion ui;
    ui.responder(false);
    auto d = e.Importacion(ui);
    AvanceNulo avance;
    std::vector<std::string> pasos;
    EXPECT_FALSE(d->ImportacionTotalFicheros(
        avance, [&](const TDatosImportacion::PasoTotal& p) { pasos.push_back(p.nombre); },
        nullptr));
    EXPECT_EQ(pasos.back(), "Conceptos");
    auto avisos = ui.notificaciones("AvisoError");
    ASSERT_EQ(avisos.size(), 1u);
    EXPECT_EQ(avisos[0].texto, "Error en el Traspaso");
    EXPECT_EQ(avisos[0].detalle.rfind("Ocurrió un error en el traspaso de conceptos.\r\n", 0), 0u);
    EXPECT_NE(avisos[0].detalle.find("XCONCEPT.TXT"), std::string::npos);
    EXPECT_EQ(e.Valor("SELECT COUNT(*) FROM DIARIO"), 0);
}

TEST(JournalFaults, AStopKeepsWhatWasReadAndASecondImportCompletesIt) {
    EmpresaPrueba e;
    auto g = GenerarExportacion(e.enlace, 50, 400, 3);
    InteraccionGuion ui;
    auto d = e.Importacion(ui);
    d->Politica.RegistrosPorLote = 100;
    // The stop is looked at once before the first line and then at the
    // start of each entry: it takes effect before the 251st entry.
    AvanceQueSeDetiene parar(250);
    auto r = d->ImportarDiario(parar);
    EXPECT_TRUE(r.Detenido);
    // Every entry read before the stop is in, whole, each line with its
    // conversion row.
    EXPECT_EQ(e.Valor("SELECT COUNT(DISTINCT TIPOX_DIA || '/' || NUMASIENTOREORDENADO_DIA) FROM "
                      "DIARIO"),
              250);
    EXPECT_EQ(e.Valor("SELECT COUNT(*) FROM DIARIO"), r.Importados);
    EXPECT_EQ(e.Valor("SELECT COUNT(*) FROM CONVERSIONL7"), r.Importados);
    EXPECT_EQ(descuadrados(e), 0);

    AvanceNulo seguir;
    r = d->ImportarDiario(seguir);
    EXPECT_FALSE(r.Detenido);
    EXPECT_TRUE(ui.notificaciones("AvisoError").empty()) << "no renumbering question";
    comprobarCompleto(e, g);
}

TEST(JournalFaults, AKilledImportLeavesWholeEntriesAndASecondImportCompletesIt) {
    EmpresaPrueba e;
    auto g = GenerarExportacion(e.enlace, 50, 6000, 5);
    QProcess hijo;
    hijo.setProgram(LEDRA_IMPORTAR_HIJO);
    hijo.setArguments(
        {QString::fromStdString(e.bd), QString::fromStdString(e.enlace.string()), "200"});
    hijo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    hijo.start();
    ASSERT_TRUE(hijo.waitForStarted());
    // Killed once it has gone through a fifth of the file.
    int pasos = 0;
    while (pasos < 20 && hijo.state() == QProcess::Running) {
        hijo.waitForReadyRead(30000);
        while (hijo.canReadLine())
            if (hijo.readLine().startsWith("paso"))
                ++pasos;
    }
    ASSERT_GE(pasos, 20);
    ::kill(static_cast<pid_t>(hijo.processId()), SIGKILL);
    ASSERT_TRUE(hijo.waitForFinished(30000));

    const auto lineas = e.Valor("SELECT COUNT(*) FROM DIARIO");
    EXPECT_GT(lineas, 0);
    EXPECT_LT(lineas, g.lineasDiario);
    EXPECT_EQ(descuadrados(e), 0) << "only whole entries are committed";
    EXPECT_EQ(e.Valor("SELECT COUNT(*) FROM CONVERSIONL7"), lineas);

    InteraccionGuion ui;
    auto d = e.Importacion(ui);
    AvanceNulo avance;
    d->ImportarDiario(avance);
    comprobarCompleto(e, g);
}

// The files imported first without the journal, then the whole set: the VAT
// records stored without their lines and the portfolio documents are found
// again and tied to their lines, nothing twice.
TEST(TotalImport, WithoutTheJournalFirstAndThenTheWholeSetNothingIsTwice) {
    EmpresaPrueba e;
    auto g = GenerarExportacion(e.enlace, 20, 60, 9);
    std::set<FicheroLedra7> todos;
    for (const auto& f : FicherosLedra7())
        if (std::filesystem::exists(e.enlace / f.nombre))
            todos.insert(f.fichero);
    ASSERT_TRUE(todos.count(FicheroLedra7::Cartera));
    ASSERT_TRUE(todos.count(FicheroLedra7::LibroIva));
    auto sinDiario = todos;
    sinDiario.erase(FicheroLedra7::Diario);
    InteraccionGuion ui;
    auto d = e.Importacion(ui);
    d->PreguntarRechazos = false;
    AvanceNulo avance;
    d->ImportacionSelectiva(sinDiario, avance);
    EXPECT_EQ(e.Valor("SELECT COUNT(*) FROM CARTERA"),
              static_cast<std::int64_t>(g.documentos.size()));
    EXPECT_EQ(e.Valor("SELECT COUNT(*) FROM LIBROIVA WHERE ID_DIARIO_LIVA IS NULL"),
              static_cast<std::int64_t>(g.facturas.size()));

    d->ImportacionSelectiva(todos, avance);
    comprobarCompleto(e, g);
    EXPECT_EQ(e.Valor("SELECT COUNT(*) FROM CARTERA"),
              static_cast<std::int64_t>(g.documentos.size()));
    EXPECT_EQ(e.Valor("SELECT COUNT(*) FROM VTOSCARTERA"), g.vencimientos);
    EXPECT_EQ(e.Valor("SELECT COUNT(*) FROM LIBROIVA"),
              static_cast<std::int64_t>(g.facturas.size()));
    EXPECT_EQ(e.Valor("SELECT COUNT(*) FROM LIBROIVA WHERE ID_DIARIO_LIVA IS NULL"), 0);
}
