/*
 * Text matching for the lookup search: case mapping through Qt, a LIKE matcher that ignores case
 * and trailing blanks, a dataset walk that makes the first matching record current, and checks for
 * search texts the database cannot store. localizarLike builds on coincideLike, which builds on
 * like.
 */
#include "components/lookup/texto_busqueda.h"

#include <QString>
#include <algorithm>

#include "components/controls/fuente_datos.h"
#include "platform/db/windows1252.h"

namespace ledra {

namespace {

// The size is passed explicitly, so the view needs no terminating null.
QString q(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Example: value "ABC", pattern "A%C". A matches; "%" records estrella 1 and marca 1; B fails
// against C, so j returns to 2 and i to marca 2; C matches and both ends are reached, giving true.
// "_" matches any one character.
bool like(QStringView v, QStringView p) {
    // Iterative matcher with one backtracking point for the last "%".
    qsizetype i = 0, j = 0, estrella = -1, marca = 0;
    while (i < v.size()) {
        if (j < p.size() && (p[j] == u'_' || p[j] == v[i])) {
            ++i;
            ++j;
        } else if (j < p.size() && p[j] == u'%') {
            estrella = j++;
            marca = i;
        } else if (estrella >= 0) {
            j = estrella + 1;
            i = ++marca;
        } else {
            return false;
        }
    }
    while (j < p.size() && p[j] == u'%')
        ++j;
    return j == p.size();
}

}  // namespace

std::string mayusculas(std::string_view s) {
    return q(s).toUpper().toStdString();
}

std::string minusculas(std::string_view s) {
    return q(s).toLower().toStdString();
}

bool coincideLike(std::string_view valor, std::string_view patron) {
    QString v = q(valor).toUpper();
    // Trailing blanks are cut from the value only, so padded fixed-width values still match;
    // blanks in the pattern still count.
    while (v.endsWith(u' '))
        v.chop(1);
    const QString p = q(patron).toUpper();
    return like(v, p);
}

bool localizarLike(data::DataSet& ds, unsigned col, std::string_view patron) {
    if (!ds.active() || ds.isEmpty() || col >= ds.fieldCount())
        return false;
    data::Bookmark hallado = data::kNoBookmark;
    {
        // Walk without the scroll handlers; the controls see only the move
        // to the record found.
        FuenteDatos::SinDesplazamiento sin(ds);
        // The old position is restored inside the guard and the found record is reached outside
        // it, so the scroll handlers fire once, or never when nothing matches.
        const data::Bookmark antes = ds.bookmark();
        for (ds.first(); !ds.eof(); ds.next()) {
            if (coincideLike(ds.value(col).asString(), patron)) {
                hallado = ds.bookmark();
                break;
            }
        }
        ds.gotoBookmark(antes);
    }
    if (hallado == data::kNoBookmark)
        return false;
    ds.gotoBookmark(hallado);
    return true;
}

bool FueraDeWindows1252(std::string_view texto) {
    return !db::firstUnstorableCharacter(texto).empty();
}

bool TextoSinCabida(const db::Error& e) {
    constexpr std::int64_t kTruncamiento = 335544914;     // string right truncation
    constexpr std::int64_t kTransliteracion = 335544565;  // cannot transliterate
    constexpr std::int64_t kMalFormada = 335544849;       // malformed string
    return e.hasCode(kTruncamiento) || e.hasCode(kTransliteracion) || e.hasCode(kMalFormada);
}

}  // namespace ledra
