/*
 * Makes the program Spanish whatever the session's language. It sets the default QLocale to
 * Spanish (Spain) and installs a basic translator that knows the texts of the standard buttons and
 * edit menus. It then tries to load Qt's own "qtbase" Spanish catalogue from Qt's translations
 * folder and installs it on top. Both translators are children of the application object, so they
 * live as long as it does.
 */
#include "admin/shell/interaccion/idioma.h"

#include <QCoreApplication>
#include <QHash>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace ledra {

namespace {

// The texts of the standard buttons and of the edit menus, for a machine
// without Qt's translations.
class TraduccionBasica : public QTranslator {
  public:
    explicit TraduccionBasica(QObject* parent) : QTranslator(parent) {}

    // The base QTranslator counts itself empty when no catalogue was loaded; this one has no file,
    // so it reports itself as having content.
    bool isEmpty() const override { return false; }

    // An empty QString means "no translation", so Qt keeps looking or uses the source text. Button
    // texts are only replaced in the contexts QPlatformTheme, QDialogButtonBox and QMessageBox.
    // The other texts are replaced in any context. For example, "&Yes" asked for by QMessageBox
    // gives "&Sí", while "OK" from another context gives an empty result.
    QString translate(const char* contexto, const char* texto, const char* /*desambiguacion*/,
                      int /*n*/) const override {
        static const QHash<QString, QString> botones{
            {"OK", "Aceptar"},
            {"Cancel", "Cancelar"},
            {"&Yes", "&Sí"},
            {"&No", "&No"},
            {"Yes to &All", "Sí a &todo"},
            {"N&o to All", "N&o a todo"},
            {"Close", "Cerrar"},
            {"Apply", "Aplicar"},
            {"Save", "Guardar"},
            {"Save All", "Guardar todo"},
            {"Open", "Abrir"},
            {"Discard", "Descartar"},
            {"Don't Save", "No guardar"},
            {"Close without Saving", "Cerrar sin guardar"},
            {"Abort", "Anular"},
            {"Retry", "Reintentar"},
            {"Ignore", "Ignorar"},
            {"Help", "Ayuda"},
            {"Reset", "Restablecer"},
            {"Restore Defaults", "Restaurar valores predeterminados"},
        };
        static const QHash<QString, QString> otros{
            {"Show Details...", "Mostrar detalles..."},
            {"Hide Details...", "Ocultar detalles..."},
            {"&Undo", "&Deshacer"},
            {"&Redo", "&Rehacer"},
            {"Cu&t", "Cor&tar"},
            {"&Copy", "&Copiar"},
            {"&Paste", "&Pegar"},
            {"Delete", "Borrar"},
            {"Select All", "Seleccionar todo"},
            {"Previous Month", "Mes anterior"},
            {"Next Month", "Mes siguiente"},
        };
        // Either pointer may be null and is read as an empty text; contexts are Latin-1 and source
        // texts UTF-8.
        const QString c = QString::fromLatin1(contexto ? contexto : "");
        const QString t = QString::fromUtf8(texto ? texto : "");
        if (c == "QPlatformTheme" || c == "QDialogButtonBox" || c == "QMessageBox") {
            if (auto it = botones.find(t); it != botones.end())
                return *it;
        }
        if (auto it = otros.find(t); it != otros.end())
            return *it;
        return {};
    }
};

}  // namespace

void InstalarIdiomaEspanol(QCoreApplication& app) {
    const QLocale espanol(QLocale::Spanish, QLocale::Spain);
    QLocale::setDefault(espanol);
    // Translators are asked newest first: Qt's own, when installed, before
    // the basic one.
    QCoreApplication::installTranslator(new TraduccionBasica(&app));
    // A catalogue that fails to load is deleted at once, which leaves the basic translator alone.
    auto* qt = new QTranslator(&app);
    if (qt->load(espanol, "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt);
    else
        delete qt;
}

}  // namespace ledra
