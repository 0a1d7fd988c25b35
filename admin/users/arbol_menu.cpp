/*
 * Holds the accounting program's menu as one constant table and answers two questions about it:
 * the whole tree, and the options below a given one. The tree's shape lives only in the order of
 * the rows and their depth. A node's descendants are the rows right after it with a greater depth,
 * up to the next row at its own depth or shallower. No parent ids are stored, so a row inserted in
 * the wrong place moves options under another parent without any error.
 */
#include "admin/users/arbol_menu.h"

#include <array>

namespace ledra {

namespace {

// Rows in menu order, each parent followed by its subtree, with depth never rising by more than
// one from a row to the next. Group ids have two digits and their options three, starting with the
// group's digit, so the 109 ids are unique. Captions are not: two options under Apuntes and
// Utilidades share one. A declared size above the number of rows would add zero-filled rows with a
// null caption and depth 0.
constexpr std::array<NodoMenu, 109> kArbol{{
    {10, "Ficheros", 0},
    {101, "Ficha de la Empresa", 1},
    {102, "Bancos de la Empresa", 1},
    {103, "Plan General Contable", 1},
    {104, "Cuentas Auxiliares", 1},
    {105, "Cuentas de Mayor", 1},
    {106, "Configuración y Tipos", 1},
    {107, "Gestión del Inmovilizado", 1},
    {108, "Fichas del Inmovilizado", 2},
    {109, "Listado del Inmovilizado", 2},
    {110, "Impresión Libro Bienes de Inversión", 2},
    {111, "Generación Asiento Amortización", 2},
    {112, "Mantenimiento Tabla Amortización", 2},
    {113, "Mantenimiento de Actividades", 2},
    {114, "Mantenimiento de Locales", 2},
    {115, "Mantenimiento de Departamentos", 2},
    {116, "Mantenimiento Grupo de Elementos", 2},
    {117, "N.I.F. Comunes", 1},
    {118, "Contabilidad Analítica", 1},
    {119, "Centros de Coste", 2},
    {120, "Informes Centros de Costes", 2},
    {121, "Importación Centros de Coste", 2},
    {20, "Apuntes", 0},
    {201, "Entrada de Apuntes", 1},
    {202, "Entrada Facturas de Ingresos y Gastos", 1},
    {203, "Asientos Predefinidos", 1},
    {204, "Conciliación Bancaria (Q43)", 1},
    {205, "Consulta Extracto", 1},
    {206, "Listado Extracto", 1},
    {207, "Reorganización Diario", 1},
    {208, "Emisión Libro de Diario", 1},
    {209, "Emisión Libro de Cuentas de Mayor", 1},
    {210, "Borrado Masivo de Apuntes", 1},
    {211, "Auditoría del Diario", 1},
    {30, "Libros Auxiliares", 0},
    {301, "Libro del I.V.A.", 1},
    {302, "Listados de I.V.A.", 1},
    {303, "Listados de Caja", 1},
    {304, "Suministro Inmediato de Información (SII)", 1},
    {305, "Libros de Ingresos, Gastos y B.I.", 1},
    {306, "Mantenimiento Grupos Ingresos y Gastos", 1},
    {307, "Retenciones I.R.P.F.", 1},
    {308, "Claves de Retención I.R.P.F.", 1},
    {40, "Gestión Cartera y Vtos.", 0},
    {401, "Cartera Vencimientos COBROS / PAGOS", 1},
    {402, "Cash Flow", 1},
    {403, "Generar Remesas COBROS", 1},
    {404, "Mantenimiento Remesas COBROS", 1},
    {405, "Fichero Mandatos SEPA", 1},
    {406, "Impresión de Pagarés", 1},
    {407, "Generar Remesas PAGOS", 1},
    {408, "Mantenimiento Remesas PAGOS", 1},
    {50, "Modelos Oficiales A.T.", 0},
    {501, "Modelo 303 - I.V.A.", 1},
    {502, "Modelo 111 - I.R.P.F.", 1},
    {503, "Modelo 347 - Oper. Terceras Personas", 1},
    {504, "Modelo 190 - I.R.P.F.", 1},
    {505, "Modelo 349 - Oper. Intracomunitarias", 1},
    {506, "Modelo 390 - I.V.A.", 1},
    {60, "Informes Contables", 0},
    {601, "Balance de Sumas y Saldos", 1},
    {602, "Balance Seguido de Sumas y Saldos", 1},
    {603, "Balance de Situación", 1},
    {604, "Cta. de Pérdidas y Ganancias", 1},
    {605, "Otros Informes Anuales", 1},
    {606, "Informes de Explotación", 1},
    {607, "Balance Comparativo entre Ejercicios", 1},
    {608, "Cuadrante Acumulados Mes / Año", 1},
    {609, "Informes Definibles por Usuario", 1},
    {70, "Proceso de Cierre", 0},
    {701, "Proceso de Regularización", 1},
    {702, "Generar Proceso de Cierre", 1},
    {703, "Deshacer Proceso de Cierre", 1},
    {704, "Traspaso de Saldos Iniciales / N-1", 1},
    {705, "Traspaso Cartera", 1},
    {706, "Traspaso Inmovilizado", 1},
    {80, "Utilidades", 0},
    {801, "Mantenimiento de Filtros", 1},
    {802, "Mantenimiento de Listados", 1},
    {803, "Mantenimiento de Formularios", 1},
    {804, "Recalcular saldos Cuentas Auxiliares", 1},
    {805, "Chequear Contabilidad", 1},
    {806, "Chequeo GLOBAL IVA (Diario con Libro de IVA)", 1},
    {807, "Chequear Saldos Iniciales / N-1", 1},
    {808, "Chequear Inmovilizado / Libro IVA", 1},
    {809, "Borrado Masivo de Apuntes", 1},
    {810, "Borrado Ctas. Auxiliares", 1},
    {811, "Poner Saldos Iniciales a Cero", 1},
    {812, "Traspaso de Saldos y Apuntes a otra Cuenta", 1},
    {813, "Traspaso de Apuntes entre Empresas", 1},
    {814, "Consolidación de Empresas", 1},
    {815, "Importación de Formularios / Listados", 1},
    {816, "Importación Datos Aux. (Clientes/Proveed.)", 1},
    {817, "Importación de Apuntes", 1},
    {818, "Formato Nexa7 SQL/Nexa7 (MS-DOS)", 2},
    {819, "Formato ContaPlus  (=> Ver. 2005  R01)", 2},
    {820, "Importación Formato RPS", 2},
    {821, "Importación TOP", 2},
    {822, "Importación WAVESOFT", 2},
    {823, "Importación ISIS", 2},
    {824, "Importación Analítica", 2},
    {825, "Exportaciones CORVEL", 2},
    {826, "Importación Asientos Predefinidos", 1},
    {827, "Importación Nóminas Monitor", 1},
    {90, "Ver", 0},
    {901, "Ocultar barra de estado", 1},
    {902, "Ocultar barra Datos de Empresa", 1},
    {903, "Anular Imagen de Fondo (Terminal Server)", 1},
    {904, "Mensajes EMAIL", 1},
}};

}  // namespace

std::span<const NodoMenu> ArbolMenu() {
    // The span points into the static array, so it stays valid for the whole run and needs no
    // copy.
    return kArbol;
}

std::vector<int> DescendientesMenu(int id) {
    // Starts empty and stays so when no row has the id.
    std::vector<int> ids;
    // A linear search for the row with the id, then a walk over the rows after it while their
    // depth is greater than the node's. Example: 107 has depth 1; the nodes 108 to 116 have depth
    // 2 and are taken, and 117, at depth 1, stops the walk, giving nine ids. For the group 10 the
    // walk runs up to the row of 20 and gives 101 to 121. For 904, the last row, the end of the
    // table stops the walk at once.
    for (std::size_t i = 0; i < kArbol.size(); ++i) {
        if (kArbol[i].id != id)
            continue;
        for (std::size_t j = i + 1; j < kArbol.size() && kArbol[j].nivel > kArbol[i].nivel; ++j)
            ids.push_back(kArbol[j].id);
        // Ids are unique, so the search ends at the first match.
        break;
    }
    return ids;
}

}  // namespace ledra
