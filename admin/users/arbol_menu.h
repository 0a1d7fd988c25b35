#pragma once

#include <span>
#include <vector>

namespace ledra {

// One option of the accounting program's menu: its identifier, caption and
// depth (0 a group, 1 an item, 2 a sub-item).
struct NodoMenu {
    int id;
    const char* texto;
    int nivel;
};

// The fixed menu tree, depth first, each parent before its children, in
// the order the menu shows them: 109 nodes.
std::span<const NodoMenu> ArbolMenu();

// The identifiers of every node below the given one (children and their
// children), in tree order; empty for a leaf or an unknown id.
std::vector<int> DescendientesMenu(int id);

}  // namespace ledra
