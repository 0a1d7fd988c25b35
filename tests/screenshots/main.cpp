// Writes a PNG of each dialog to the folder given as the first argument.
// Run it with QT_QPA_PLATFORM=offscreen to work without a display.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextStream>
#include <functional>
#include <memory>

#include "admin/shell/dialogs/aviso_cuenta.h"
#include "admin/shell/dialogs/aviso_usuario.h"
#include "admin/shell/dialogs/ayuda_rapida.h"
#include "admin/shell/dialogs/confirmar_proceso.h"
#include "admin/shell/dialogs/dialogo_aviso.h"
#include "admin/shell/dialogs/espera.h"
#include "admin/shell/dialogs/mensage_aviso.h"
#include "admin/shell/dialogs/progreso.h"
#include "admin/shell/dialogs/seleccionar_directorio.h"
#include "capturas_controles.h"

using namespace ledra;

namespace {

// Shows w, lets pending events run so it lays out and paints, saves its grab as nombre.png in
// carpeta, prints the path (with ERROR in front when saving failed) and hides w again. Returns
// whether the file was written.
bool guardar(QWidget& w, const QDir& carpeta, const QString& nombre) {
    w.show();
    QApplication::processEvents();
    const QString fichero = carpeta.filePath(nombre + ".png");
    const bool ok = w.grab().save(fichero);
    QTextStream(stdout) << (ok ? "" : "ERROR ") << fichero << '\n';
    w.hide();
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The folder comes from the first argument in the local 8-bit encoding; without one it is
    // "capturas", relative to the working directory.
    const QDir carpeta(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("capturas"));
    // Creates every missing parent folder; the result is not checked, so a folder that cannot be
    // made shows up as failed saves.
    QDir().mkpath(carpeta.path());
    // Each capture is combined with &=, so one failure does not stop the rest but still makes the
    // exit status 1.
    bool ok = true;

    {
        TFormDialogoAviso d;
        d.setMensajeCorto("No se ha encontrado la base de datos del ejercicio 2024.");
        d.setMensajeLargo(
            "Ruta: servidor:/srv/ledra7/datos/EMP0001_2024.FDB\n"
            "Compruebe que el fichero existe y que el servidor puede leerlo.");
        ok &= guardar(d, carpeta, "TFormDialogoAviso");
        // guardar left the dialog hidden, so it is shown again before BotonDetallesClick, and the
        // second capture is saved under the _recogido name.
        d.show();
        d.BotonDetallesClick();
        ok &= guardar(d, carpeta, "TFormDialogoAviso_recogido");
    }
    {
        TFormDialogoAvisoError d;
        d.setMensajeCorto("Error al abrir la Base de Datos");
        d.setMensajeLargo(
            "I/O error during \"open\" operation for file "
            "\"/srv/ledra7/datos/EMP0001_2024.FDB\"\n-Error while trying to open "
            "file\n-No such file or directory");
        ok &= guardar(d, carpeta, "TFormDialogoAvisoError");
    }
    {
        TFormConfirmarProceso d;
        d.setWindowTitle("Borrar Ejercicio");
        d.LabelMensaje()->setText(
            "\nSe va a desvincular el ejercicio 2023 de la empresa 0001.\n¿Desea Continuar?");
        d.setPosicionTexto(0);
        ok &= guardar(d, carpeta, "TFormConfirmarProceso");
    }
    {
        TFormMensageAviso d;
        d.Titulo = "Copiar Cuentas";
        d.Texto =
            "La cuenta 43000001 ya existe en el ejercicio de destino.\n\n¿Desea "
            "sobrescribirla?";
        // Buttons are addressed from 1, so Boton(i + 1) covers 1 to 4 for the four captions.
        d.NumeroBotones = 4;
        d.Imagen = 2;
        const char* botones[] = {"Si", "No", "Si a Todo", "No a Todo"};
        for (int i = 0; i < 4; ++i)
            d.Boton(i + 1)->setText(botones[i]);
        ok &= guardar(d, carpeta, "TFormMensageAviso");
    }
    {
        TFormAvisoUsuario d;
        d.Mensaje()->setPlainText(
            "El usuario ANA existe en Nexa7 SQL y en Ledra7 SQL.\n\nIndique a qué programa "
            "pertenece la clave que se va a mantener.");
        ok &= guardar(d, carpeta, "TFormAvisoUsuario");
    }
    {
        TFormAvisoCuenta d;
        d.setCuentaAnterior("4300000123");
        d.EditCuentaNueva()->setText("430000123");
        ok &= guardar(d, carpeta, "TFormAvisoCuenta");
    }
    {
        TFormEspera d;
        d.LabelTabla()->setText("Procesando tabla: CUENTAS");
        // The animation handler is called eleven times by hand, as eleven timer ticks would, so
        // the capture does not wait on the timer.
        for (int i = 0; i < 11; ++i)
            d.TimerAnimacionTimer();
        ok &= guardar(d, carpeta, "TFormEspera");
    }
    {
        TFormProgreso d;
        d.setMensaje("Importando asientos del diario ...");
        // The maximum is set before the position, so 74 is taken against a maximum of 200.
        d.setMaximo(200);
        d.show();
        d.setPosicion(74);
        ok &= guardar(d, carpeta, "TFormProgreso");
    }
    {
        TFormAyudaRapida d;
        d.setTitulo("Ayuda Importación EUROWIN");
        for (const char* l :
             {"Para importar los datos de EuroWin:", "",
              "1. Cree un origen de datos ODBC que apunte a la base de datos de EuroWin.",
              "2. Seleccione el origen de datos y la empresa.",
              "3. Elija el tipo de diario de los asientos importados.", "4. Pulse \"Importar\".",
              "", "Los registros rechazados se anotan en el fichero de incidencias."})
            d.AnadirLinea(l);
        ok &= guardar(d, carpeta, "TFormAyudaRapida");
    }
    {
        // No parent; the dialog starts at the system temporary folder.
        TFormSeleccionarDirectorio d(nullptr, QDir::tempPath());
        ok &= guardar(d, carpeta, "TFormSeleccionarDirectorio");
    }
    // The controls window comes last; the exit status is 0 only if every file was saved.
    ok &= capturarControles(carpeta);
    return ok ? 0 : 1;
}
