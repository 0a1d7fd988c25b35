/*
 * Implements the option set's assignment, which drops pairs that exclude each other, and chooses
 * the company filter from those options.
 */
#include "components/lookup/propiedades_lookup.h"

namespace ledra {

void OpcionesBusqueda::asignar(std::initializer_list<TOpciones> opciones) {
    // Assignment replaces the whole set; e.g. {Es_Tabla_Articulos, Es_Tabla_Clientes, Es_Compras}
    // leaves only Es_Compras.
    bits_ = 0;
    for (TOpciones o : opciones)
        bits_ |= bit(o);
    const auto excluir = [this](TOpciones a, TOpciones b) {
        if (tiene(a) && tiene(b))
            bits_ &= ~(bit(a) | bit(b));
    };
    excluir(TOpciones::Filtrar_por_Grupo_de_Empresas, TOpciones::Filtrar_por_Empresa);
    excluir(TOpciones::Es_Tabla_Articulos, TOpciones::Es_Tabla_Clientes);
}

FiltroEmpresas PropiedadesLookup::filtroEmpresas() const {
    // Since asignar never keeps both company filters, the order of these checks never decides
    // between them.
    if (Opciones.tiene(TOpciones::Filtrar_por_Empresa))
        return {FiltroEmpresas::Tipo::Empresa, ValorGrupoEmpresas};
    if (Opciones.tiene(TOpciones::Filtrar_por_Grupo_de_Empresas))
        return {FiltroEmpresas::Tipo::Grupo, ValorGrupoEmpresas};
    return {};
}

}  // namespace ledra
