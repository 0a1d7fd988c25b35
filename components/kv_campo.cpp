/*
 * Keeps one process-wide access list behind a mutex and, on a wrapper's first open, builds one
 * TkvCampo per field with the level that list gives for the dataset name joined to the field name.
 * GetkvCampo finds a descriptor only when both index and name match, and SetkvCampo overwrites its
 * display attributes and derives its mask. ConstruirLista must run before GetkvCampo finds
 * anything.
 */
#include "components/kv_campo.h"

#include <mutex>

#include "platform/dataset/dataset.h"

namespace ledra {

namespace {

// The process-wide access list: written once by the program at start-up
// (if ever), read by every wrapper on its first open.
struct ListaInstalada {
    std::mutex m;
    std::shared_ptr<const TListaAccesoCampos> lista;
};

// A function-local static, so it is built on first use, whatever order other statics start in.
ListaInstalada& instalada() {
    static ListaInstalada l;
    return l;
}

}  // namespace

int TListaAccesoCampos::NivelAcceso(const std::string& campo) const {
    // A case-insensitive linear search where the first matching entry wins; an unlisted field gets
    // 4, the same as a TkvCampo's default.
    std::string buscado = data::upperText(campo);
    for (const auto& i : items_)
        if (data::upperText(i.Campo) == buscado)
            return i.NivelAcceso;
    return 4;
}

void TListaAccesoCampos::Instalar(std::shared_ptr<const TListaAccesoCampos> lista) {
    std::lock_guard lock(instalada().m);
    // Wrappers already opened keep the list they took, since each holds its own shared_ptr from
    // ConstruirLista.
    instalada().lista = std::move(lista);
}

std::shared_ptr<const TListaAccesoCampos> TListaAccesoCampos::Instalada() {
    std::lock_guard lock(instalada().m);
    return instalada().lista;
}

std::string MascaraNumerica(bool separadorMiles, int decimales) {
    // Example: true with 2 decimals gives "#,##0.00"; false with 0 gives "#0"; negative decimals
    // add nothing.
    std::string m = separadorMiles ? "#,##0" : "#0";
    if (decimales > 0)
        m += "." + std::string(static_cast<size_t>(decimales), '0');
    return m;
}

void TkvDescriptores::ConstruirLista(const std::vector<data::FieldDef>& campos) {
    // Null when nothing was installed; every descriptor then keeps level 4.
    accesos_ = TListaAccesoCampos::Instalada();
    lista_.clear();
    for (unsigned i = 0; i < campos.size(); ++i) {
        auto c = std::make_unique<TkvCampo>();
        c->Campo = campos[i].name;
        c->Indice = i;
        if (accesos_)
            c->AccesoVisualizacion = accesos_->NivelAcceso(ds_.name() + campos[i].name);
        lista_.push_back(std::move(c));
    }
    primeraApertura_ = false;
}

bool TkvDescriptores::EsCampoValido(const std::string& NombreCampo) const {
    std::string buscado = data::upperText(NombreCampo);
    for (const auto& d : ds_.fieldDefs())
        if (data::upperText(d.name) == buscado)
            return true;
    return false;
}

TkvCampo* TkvDescriptores::GetkvCampo(const data::Field& campo) const {
    // Compared by address, so a same-named field at the same index in another dataset never
    // matches.
    if (&campo.dataSet() != &ds_)
        return nullptr;
    for (const auto& c : lista_)
        if (c->Indice == campo.index() && c->Campo == campo.name())
            return c.get();
    return nullptr;
}

void TkvDescriptores::SetkvCampo(const data::Field& campo, int Tipo, int AccesoVisualizacion,
                                 const std::string& TextoNoAccesoVisualizacion, double CambioMoneda,
                                 int Decimales, bool SeparadorMiles,
                                 const std::string& TextoFijoAnterior,
                                 const std::string& TextoFijoPosterior, bool GetText) {
    TkvCampo* c = GetkvCampo(campo);
    if (!c)
        return;
    c->Tipo = Tipo;
    // -1 keeps the level taken from the access list.
    if (AccesoVisualizacion != -1)
        c->AccesoVisualizacion = AccesoVisualizacion;
    c->TextoNoAccesoVisualizacion = TextoNoAccesoVisualizacion;
    c->CambioMoneda = CambioMoneda;
    c->Decimales = Decimales;
    c->SeparadorMiles = SeparadorMiles;
    c->TextoFijoAnterior = TextoFijoAnterior;
    c->TextoFijoPosterior = TextoFijoPosterior;
    c->GetText = GetText;
    if (Tipo >= 1 && Tipo <= 3)
        c->MascaraVisualizacion = MascaraNumerica(SeparadorMiles, Decimales);
    else if (Tipo == 6 && memoria_)
        c->MascaraVisualizacion = "dd/mm/yyyy";
}

}  // namespace ledra
