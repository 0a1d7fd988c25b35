#pragma once

class QCoreApplication;

namespace ledra {

// The program speaks Spanish whatever the session's language: Spanish
// locale for calendars, dates and numbers, and Spanish texts for the
// standard buttons of Qt's boxes (Aceptar, Cancelar, Sí, No...). Qt's own
// Spanish translation is used when it is installed
// (qt6-translations-l10n); the common button texts are translated even
// without it. Call once, after the application object exists.
void InstalarIdiomaEspanol(QCoreApplication& app);

}  // namespace ledra
