/*
 * Reads a fixed-width text file one line at a time, keeping only the line in hand. Siguiente
 * splits the byte stream at LF, CR LF or a lone CR, skips lines made only of blanks and 0x1A
 * marks, and numbers every line it passes, skipped ones included. Campo slices a line by 1-based
 * inclusive positions and converts the slice from Windows-1252, and ComprobarAnchos runs its own
 * reader over the whole file.
 */
#include "platform/readers/fixed_width/lector_ancho_fijo.h"

#include "platform/readers/text_exports/windows1252.h"

namespace ledra::readers {

std::string LineaAnchoFijo::Campo(std::size_t desde, std::size_t hasta) const {
    // A start outside the line gives empty text; an end past the line is clamped by substr, so for
    // "ABCDE", Campo(4, 9) gives "DE".
    if (desde < 1 || desde > bytes.size() || hasta < desde)
        return {};
    return fromWindows1252(std::string_view(bytes).substr(desde - 1, hasta - desde + 1));
}

LectorAnchoFijo::LectorAnchoFijo(const std::filesystem::path& fichero)
    : fichero_(fichero), in_(fichero, std::ios::binary) {
    if (!in_)
        throw ErrorAnchoFijo("No se puede abrir el fichero " + fichero.string());
}

bool LectorAnchoFijo::Siguiente(LineaAnchoFijo& l) {
    std::string s;
    while (in_) {
        s.clear();
        int c;
        bool fin = false;
        while ((c = in_.get()) != EOF) {
            if (c == '\n')
                break;
            if (c == '\r') {
                if (in_.peek() == '\n')
                    in_.get();
                break;
            }
            s.push_back(static_cast<char>(c));
        }
        fin = c == EOF;
        // Counted before the blank test, so a returned line number matches the line of the file
        // even after skipped lines.
        ++linea_;
        bool vacia = s.find_first_not_of(" \x1A") == std::string::npos;
        if (!vacia) {
            l.linea = linea_;
            l.bytes = std::move(s);
            return true;
        }
        // A blank last line that ends at EOF ends the reading instead of looping on the exhausted
        // stream.
        if (fin)
            break;
    }
    return false;
}

void LectorAnchoFijo::ComprobarAnchos(const std::filesystem::path& fichero, std::size_t minimo) {
    LectorAnchoFijo lector(fichero);
    LineaAnchoFijo l;
    while (lector.Siguiente(l))
        if (l.ancho() < minimo)
            throw ErrorAnchoFijo("La línea " + std::to_string(l.linea) + " del fichero " +
                                 fichero.filename().string() + " tiene " +
                                 std::to_string(l.ancho()) + " caracteres y debe tener al menos " +
                                 std::to_string(minimo));
}

}  // namespace ledra::readers
