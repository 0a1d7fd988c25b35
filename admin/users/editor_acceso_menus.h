#pragma once

#include <map>
#include <optional>
#include <string>

namespace ledra {

class TDatos;
class TAccesosUsuarios;

// The work of the menu access editor for one user: the check marks of the
// menu tree, the access type shown, and what is written to ACCESOMENUS.
// The company and year are the current rows of tEmpresas and tEjercicios.
class TEditorAccesoMenus {
  public:
    TEditorAccesoMenus(TAccesosUsuarios& accesos, TDatos& datos, int IdUsuario);

    int Usuario() const { return usuario_; }
    int Empresa() const { return empresa_; }
    int Ejercicio() const { return ejercicio_; }

    // The window opens: the current year moves to the company's active one,
    // every mark is cleared and the marks are read for it.
    void Abrir();
    // Reads the marks of the user, company and year. When any node of the
    // tree has no row, the whole set is made again with full access first.
    void RefrescarAccesoMenus(int UsuarioActivo, int Empresa, int Ejercicio);

    bool Marcado(int id) const;
    // A node checked or unchecked by the user; its direct children follow.
    void Marcar(int id, bool marcado);
    void SeleccionarTodos(bool Activar);
    // The access type shown (0 read only, 1 full control).
    int Tipo() const { return tipo_; }
    // The stored type of a node's row, none without a row.
    std::optional<int> TipoDe(int id);
    // A node selected: the type shown becomes its row's.
    void Seleccionar(int id);
    // The type chosen by the user, with a node selected: written at once
    // for the node and every node below it that has a row. Nothing is
    // written without a node or a row.
    void CambiarTipo(std::optional<int> seleccionado, int tipo);
    // "Aplicar cambios": each node's mark and the type shown to its row.
    void GuardarAccesosMenu();
    // Marks changed since they were read or applied.
    bool CambiosPendientes() const { return marcas_ != leidas_; }
    // Back to the marks as read, nothing written.
    void DescartarCambios() { marcas_ = leidas_; }

    // Another company chosen: its active year becomes current.
    void ElegirEmpresa(int IdEmpresa);
    // Another year of the current company chosen.
    void ElegirEjercicio(int IdEjercicio);

  private:
    // Rows of the triple: item -> (access, type).
    std::map<int, std::pair<int, int>> leerFilas(int u, int e, int j);
    void irAEjercicioActivo();
    void actual();

    TAccesosUsuarios& accesos_;
    TDatos& datos_;
    int usuario_;
    int empresa_ = 0, ejercicio_ = 0;
    std::map<int, bool> marcas_;
    // The marks as read from ACCESOMENUS.
    std::map<int, bool> leidas_;
    int tipo_ = 1;
};

}  // namespace ledra
