#pragma once

#include <QDialog>
#include <string>

class QCheckBox;
class QLineEdit;

namespace ledra {

class TDatos;

// "Directorio de red compartido ": the folder from which the workstations
// take the newer accounting program. Resultado() after "Aceptar".
class TFormRutaActualizacion : public QDialog {
    Q_OBJECT

  public:
    explicit TFormRutaActualizacion(const std::string& ruta, QWidget* parent = nullptr);
    std::string Resultado() const;
    QLineEdit* EditRuta() const { return ruta_; }

  private:
    QLineEdit* ruta_ = nullptr;
};

// "Configurar N.I.F. Comunes": the switch of the common tax-id module.
class TFormConfigurarNIfComunes : public QDialog {
    Q_OBJECT

  public:
    explicit TFormConfigurarNIfComunes(bool activo, QWidget* parent = nullptr);
    bool Activo() const;
    QCheckBox* Casilla() const { return casilla_; }

  private:
    QCheckBox* casilla_ = nullptr;
};

// "  Gestión Documental": the file of the document-management database.
class TFormGestionDocumental : public QDialog {
    Q_OBJECT

  public:
    explicit TFormGestionDocumental(const std::string& ruta, QWidget* parent = nullptr);
    std::string Ruta() const;
    QLineEdit* EditRuta() const { return ruta_; }

  private:
    QLineEdit* ruta_ = nullptr;
};

// The main window's links and button over these windows. Each stores the
// value only on "Aceptar" and tells the user of a failure. The document
// database is opened again afterwards whatever the answer; true when it is
// open, so that the caller shows the company's folder.
void ConfigurarRutaCarpetaCompartidaClick(TDatos& datos, QWidget* parent);
void ConfigurarNIFComunesClick(TDatos& datos, QWidget* parent);
bool BotonGestionDocumentalClick(TDatos& datos, QWidget* parent);

}  // namespace ledra
