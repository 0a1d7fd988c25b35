#pragma once

#include <QDate>
#include <QString>
#include <optional>

namespace ledra {

// A date typed by hand as day, month and year: "15/12/2023", "1/2/23",
// "01-02-2023", "15.12.23", or the digits alone ("151223", "15122023").
// A two-digit year is of the years 2000 to 2099, as the date picker has
// always read it; a year of one or three digits, a missing part or a date
// that does not exist (31/04, 29/02/2023) gives none.
std::optional<QDate> LeerFechaTecleada(const QString& texto);

// The year of a two-digit year.
inline int AnioDeDosCifras(int aa) {
    return 2000 + aa;
}

}  // namespace ledra
