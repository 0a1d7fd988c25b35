#pragma once

#include <optional>
#include <string_view>

#include "service/cliente/cliente.h"

namespace ledra::service {

// Reads a read reply ({"id":..,"ok":true,"columns":[..],"rows":[[..],..]})
// straight into rows, in one pass over the text and without a document in
// between. Nothing when the text is anything else (an error reply, a shape
// it does not know): the caller then reads it the general way.
std::optional<FilasRemotas> leerFilas(std::string_view cuerpo);

}  // namespace ledra::service
