#pragma once

#include <QDialog>
#include <map>

#include "admin/users/editor_acceso_menus.h"

class QButtonGroup;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace ledra {

class TDatos;
class FuenteDatos;
class TkvDBEditLookup;
class TkvDBLookupCombo;

// "  Accesos Al Menú" for one user: the menu tree with a check box per
// option, the company and year whose rows it shows, and the access type.
class TFormAccesoAlMenu : public QDialog {
    Q_OBJECT

  public:
    TFormAccesoAlMenu(TAccesosUsuarios& accesos, TDatos& datos, int IdUsuario,
                      const std::string& Usuario, QWidget* parent = nullptr);

    TEditorAccesoMenus& Editor() { return editor_; }
    QTreeWidget* Arbol() const { return arbol_; }
    QTreeWidgetItem* Nodo(int id) const;
    TkvDBEditLookup* Empresas() const { return empresas_; }
    TkvDBLookupCombo* Ejercicios() const { return ejercicios_; }
    QButtonGroup* TipoAcceso() const { return tipo_; }

    // The marks of the editor shown in the tree.
    void MostrarMarcas();
    void kvBotonGuardarClick();
    // "Cerrar", Esc or the window's close: with marks not applied, asks
    // first; true when the window may close.
    bool PuedeCerrar();

  protected:
    void reject() override;
    void closeEvent(QCloseEvent* e) override;

  private:
    void llenarEmpresas();
    void llenarEjercicios();
    void nodoCambiado(QTreeWidgetItem* item);
    void nodoSeleccionado();

    TDatos& datos_;
    TEditorAccesoMenus editor_;
    QTreeWidget* arbol_ = nullptr;
    TkvDBEditLookup* empresas_ = nullptr;
    QLabel* nombreEmpresa_ = nullptr;
    FuenteDatos* fuenteEjercicios_ = nullptr;
    TkvDBLookupCombo* ejercicios_ = nullptr;
    QButtonGroup* tipo_ = nullptr;
    std::map<int, QTreeWidgetItem*> nodos_;
    bool Cargando_SN = false;
    bool ModificarTipo = true;
};

}  // namespace ledra
