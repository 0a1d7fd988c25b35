#pragma once

#include <string>
#include <string_view>

namespace ledra {

// Version information of a program file. There are no version resources on
// this platform: the build compiles in "FileVersion" and "Comments", and they
// belong to the running program's own executable.
struct InfoAplicacion {
    std::string valor;    // the value asked for; empty when there is none
    std::string mensaje;  // when there is none, the notice for the user
};

// The value De ("FileVersion", "Comments"; any case) of the file fichero. For
// a file whose information the build does not know, or a name it does not
// hold, the value is empty and mensaje says why, ending in the system error
// number (ENOENT for a missing file, ENODATA otherwise); the caller shows it.
InfoAplicacion GetAppInfo(std::string_view fichero, std::string_view De);

// The compiled-in value De for this build, without looking at any file.
std::string InfoCompilada(std::string_view De);

}  // namespace ledra
