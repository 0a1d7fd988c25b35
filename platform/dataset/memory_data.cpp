/*
 * Implements the in-memory table. Fields declared while the table is closed become the dataset's
 * field definitions on open. Records live only in the base dataset, so a post just checks text
 * lengths and a delete does nothing here.
 */
#include "platform/dataset/memory_data.h"

#include "platform/db/error.h"

namespace ledra::data {

void MemoryData::addField(std::string name, FieldKind kind, unsigned size) {
    if (active())
        throw db::Error("No se pueden declarar campos con " + this->name() + " abierta");
    FieldDef d;
    d.name = std::move(name);
    d.kind = kind;
    d.size = size;
    declared_.push_back(std::move(d));
}

void MemoryData::clearFields() {
    if (active())
        throw db::Error("No se pueden quitar campos con " + name() + " abierta");
    declared_.clear();
}

// A pending edit or insert is cancelled before the records go, so the table is in browse state
// afterwards.
void MemoryData::emptyTable() {
    if (!active())
        return;
    cancel();
    clearRecords();
}

void MemoryData::internalOpen() {
    if (declared_.empty())
        throw db::Error("La tabla " + name() + " no tiene campos declarados");
    setFieldDefs(declared_);
}

// Nothing is stored here; the base keeps the record, and this length check is the only way the
// post can be refused.
void MemoryData::internalPost(Record& record, const Record*) {
    const auto& defs = fieldDefs();
    for (size_t i = 0; i < defs.size(); ++i) {
        if (defs[i].isText() && defs[i].size > 0 && !record[i].isNull()) {
            // Characters, not bytes, count against the declared size.
            std::string s = record[i].asString();
            size_t chars = 0;
            for (unsigned char c : s)
                chars += (c & 0xC0) != 0x80;
            if (chars > defs[i].size)
                throw db::Error("El texto de " + defs[i].name + " tiene " + std::to_string(chars) +
                                " caracteres y el campo admite " + std::to_string(defs[i].size));
        }
    }
}

}  // namespace ledra::data
