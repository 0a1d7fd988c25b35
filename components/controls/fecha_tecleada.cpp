/*
 * Parses a hand-typed day, month and year into a date. Text made only of digits must be six or
 * eight long and is cut as two digits of day, two of month and the rest as year. Any other text is
 * split at '/', '-' or '.' into exactly three parts. Each part must then be all digits, with day
 * and month of at most two digits and a year of two or four, before QDate decides whether the day
 * exists.
 */
#include "components/controls/fecha_tecleada.h"

#include <QStringList>

namespace ledra {

namespace {

// Empty text counts as not digits, so an empty part such as the middle of "1//23" fails the later
// check.
bool SoloCifras(const QString& s) {
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

}  // namespace

std::optional<QDate> LeerFechaTecleada(const QString& texto) {
    const QString t = texto.trimmed();
    QString dia, mes, anio;
    if (SoloCifras(t)) {
        // "151223" gives 15, 12 and 23, "15122023" gives 15, 12 and 2023, and seven digits give
        // none.
        if (t.size() != 6 && t.size() != 8)
            return std::nullopt;
        dia = t.mid(0, 2);
        mes = t.mid(2, 2);
        anio = t.mid(4);
    } else {
        QStringList partes;
        QString actual;
        for (QChar c : t) {
            // The separators can be mixed, so "1/2-23" splits the same way as "1/2/23".
            if (c == '/' || c == '-' || c == '.') {
                partes << actual;
                actual.clear();
            } else {
                actual += c;
            }
        }
        partes << actual;
        if (partes.size() != 3)
            return std::nullopt;
        dia = partes[0];
        mes = partes[1];
        anio = partes[2];
    }
    if (!SoloCifras(dia) || !SoloCifras(mes) || !SoloCifras(anio) || dia.size() > 2 ||
        mes.size() > 2 || (anio.size() != 2 && anio.size() != 4))
        return std::nullopt;
    int a = anio.toInt();
    // "23" becomes 2023 through AnioDeDosCifras.
    if (anio.size() == 2)
        a = AnioDeDosCifras(a);
    const QDate f(a, mes.toInt(), dia.toInt());
    if (!f.isValid() || a < 1)
        return std::nullopt;
    return f;
}

}  // namespace ledra
