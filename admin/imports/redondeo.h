#pragma once

namespace ledra {

// Amounts of the accounting database: 2 decimals, halves away from zero.
// The amounts come from decimal text: a nudge of far less than a cent puts
// a half that binary cannot hold exactly on the side it was written on.
// Never gives -0.
double Redondear2(double v);

}  // namespace ledra
