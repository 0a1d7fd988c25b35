/*
 * Builds an in-memory dataset of four companies, binds it through a data source to edits and a
 * grid in a sample window, and saves a grab of that window as Controles.png in the given folder.
 * The dataset is filled and moved back to its first record before the data source wraps it.
 * Widgets are parented to the stack-allocated window, and the layouts reach it through the outer
 * vertical layout. Returns whether the PNG was written, after printing its path with ERROR in
 * front on failure.
 */
#include "capturas_controles.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>

#include "components/controls/enlace_campo.h"
#include "components/controls/fuente_datos.h"
#include "components/controls/kv_boton.h"
#include "components/controls/kv_db_controles.h"
#include "components/controls/kv_db_edit.h"
#include "components/controls/kv_db_grid.h"
#include "platform/dataset/memory_data.h"

using namespace ledra;

bool capturarControles(const QDir& carpeta) {
    data::MemoryData m;
    m.addField("CODIGO", data::FieldKind::Text, 4);
    m.addField("NOMBRE", data::FieldKind::Text, 40);
    m.addField("SALDO", data::FieldKind::Float);
    m.open();
    // Four names, one for each pass of the loop below, which indexes this array with i.
    const char* nombres[] = {"Talleres Ribera S.L.", "Construcciones Ebro S.A.",
                             "Panadería La Espiga", "Asesoría Moncayo"};
    for (int i = 0; i < 4; ++i) {
        m.append();
        // Gives "0001" to "0004"; the result fits the width of 4 given to CODIGO only while i + 1
        // stays below 10.
        m.fieldByName("CODIGO") = "000" + std::to_string(i + 1);
        m.fieldByName("NOMBRE") = nombres[i];
        // Balances of 1250.75, 2501.5, 3752.25 and 5003 for i from 0 to 3.
        m.fieldByName("SALDO") = 1250.75 * (i + 1);
        m.post();
    }
    // Back on the first record before the data source is built over the dataset.
    m.first();
    FuenteDatos fuente(m);

    QWidget ventana;
    ventana.setObjectName("FormMuestra");
    ventana.setWindowTitle("Controles");
    ventana.resize(620, 380);

    auto* etiquetaCodigo = new QLabel("Código", &ventana);
    auto* codigo = new TkvDBEdit(&ventana);
    codigo->setEtiqueta1(etiquetaCodigo);
    codigo->setEtiqueta(true);
    auto* nombre = new TkvDBEdit(&ventana);
    auto* saldo = new TkvDBEdit(&ventana);
    saldo->setAlignment(Qt::AlignRight);
    // Each link ties a field name of fuente to one edit; the pointers are not kept.
    new EnlaceCampo(fuente, "CODIGO", codigo);
    new EnlaceCampo(fuente, "NOMBRE", nombre);
    new EnlaceCampo(fuente, "SALDO", saldo);
    auto* mes = new TkvDBComboBox(&ventana);
    mes->addItems({"Enero", "Febrero", "Marzo"});
    auto* fecha = new TkvDBDateTimePicker(&ventana);
    fecha->setDate(QDate(2024, 1, 1));
    auto* auditoria = new TkvDBCheckBox("Acceso auditorías", &ventana);

    auto* campos = new QFormLayout;
    campos->addRow(etiquetaCodigo, codigo);
    campos->addRow("Nombre", nombre);
    campos->addRow("Saldo", saldo);
    campos->addRow("Mes apertura", mes);
    campos->addRow("Fecha inicio", fecha);
    campos->addRow(QString(), auditoria);

    auto* grid = new TkvDBGrid(&ventana);
    grid->setObjectName("kvDBGridEmpresas");
    grid->GuardarColumnas = false;
    grid->setFuente(&fuente);
    // Each column is one tab-separated string: field name, width, title and a one-letter flag.
    grid->setColumnas(std::vector<std::string>{"CODIGO\t6\tCódigo\tF", "NOMBRE\t30\tNombre\tF",
                                               "SALDO\t12\tSaldo\tT"});

    auto* botones = new QHBoxLayout;
    // Styles and titles are paired by index, three of each, matching the loop count.
    TkvBoton::Estilo estilos[] = {TkvBoton::Estilo::bsNormal, TkvBoton::Estilo::bsEncarta,
                                  TkvBoton::Estilo::bsModern};
    const char* titulos[] = {"Crear Ejercicio", "Vincular", "Listado B. Datos"};
    for (int i = 0; i < 3; ++i) {
        auto* b = new TkvBoton(&ventana);
        b->setText(titulos[i]);
        b->Style = estilos[i];
        b->setFixedSize(130, 28);
        botones->addWidget(b);
    }
    botones->addStretch(1);

    auto* todo = new QVBoxLayout(&ventana);
    todo->addLayout(campos);
    todo->addWidget(grid, 1);
    todo->addLayout(botones);

    // Shown, made active and focused before the events are processed, so the grab is taken after
    // the window has laid itself out and painted.
    ventana.show();
    QApplication::setActiveWindow(&ventana);
    codigo->setFocus();
    QApplication::processEvents();
    const QString fichero = carpeta.filePath("Controles.png");
    // grab renders the window into a pixmap; save picks the format from the .png suffix.
    const bool ok = ventana.grab().save(fichero);
    QTextStream(stdout) << (ok ? "" : "ERROR ") << fichero << '\n';
    return ok;
}
