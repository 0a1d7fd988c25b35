#pragma once

#include <QDialog>

#include "components/lookup/logica_scan.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;

namespace ledra {

class FuenteDatos;
class TkvDBGrid;

// The search window of the lookup edit ("Scan por Nombre"): a search box,
// the list of the query's rows, the F2 / F4 / F5 kinds, the row count and,
// in its large form, the list "Otras Búsquedas por Scan". Enter or a double
// click accepts the current row; Esc cancels. The work is LogicaScan's.
class TkvScan : public QDialog {
    Q_OBJECT

  public:
    TkvScan(db::Database& db, db::Transaction& tr, Interaccion* interaccion,
            QWidget* parent = nullptr);
    ~TkvScan() override;

    // Takes the edit's settings and opens the list; false when it cannot.
    bool Inicializar(const PropiedadesLookup& p, const std::vector<std::string>& sql,
                     const ParametrosConsulta& parametros, TipoBusqueda tipo,
                     const std::string& texto);

    LogicaScan& Logica() { return logica_; }
    QLineEdit* Busqueda() const { return busqueda_; }
    TkvDBGrid* Rejilla() const { return rejilla_; }
    QLabel* EtiquetaContador() const { return contador_; }
    QCheckBox* DesactivarAutoscan() const { return autoscan_; }
    QListWidget* ListaOtrasBusquedas() const { return otras_; }

    // F2 / F4 / F5 and the three buttons.
    void CambiarTipo(TipoBusqueda tipo);
    // The popup of a column title: sort ascending or descending by it.
    QMenu* MenuOrden(int columna);

  protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;

  private:
    bool tecla(QKeyEvent* e, bool enBusqueda);
    void refrescar();
    void otraBusqueda(int fila);

    LogicaScan logica_;
    FuenteDatos* fuente_ = nullptr;
    QLineEdit* busqueda_ = nullptr;
    TkvDBGrid* rejilla_ = nullptr;
    QLabel* contador_ = nullptr;
    QLabel* comodin_ = nullptr;
    QLabel* tituloOtras_ = nullptr;
    QLabel* almacen_ = nullptr;
    QCheckBox* autoscan_ = nullptr;
    QCheckBox* descatalogados_ = nullptr;
    QComboBox* tarifa_ = nullptr;
    QListWidget* otras_ = nullptr;
    QPushButton *f2_ = nullptr, *f4_ = nullptr, *f5_ = nullptr, *f6_ = nullptr;
    QPushButton *aceptar_ = nullptr, *cancelar_ = nullptr;
};

}  // namespace ledra
