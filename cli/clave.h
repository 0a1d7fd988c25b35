#pragma once

#include <string>

namespace ledra::cli {

// Where the SYSDBA password comes from, first found of: the environment
// variable LEDRA7_SYSDBA_PASSWORD (removed from this process's environment
// once read, so that no child inherits it), one line of standard input
// when desdeEntrada (--password-stdin), or a prompt on the terminal with
// the echo off. Never from the command line. Throws std::runtime_error
// when none gives one.
std::string LeerClaveSysdba(bool desdeEntrada);

// A secret typed at the terminal (/dev/tty) with the echo off, after the
// prompt; nothing when there is no terminal.
bool PedirSecretoTerminal(const std::string& prompt, std::string& secreto);

// The password of a user being added or changed, the same way: from
// LEDRA7_USER_PASSWORD, one line of standard input when desdeEntrada
// (--user-password-stdin; it comes after the SYSDBA line when both are read
// there), or typed twice at the terminal.
std::string LeerClaveUsuario(bool desdeEntrada);

inline constexpr const char* kVariableClaveSysdba = "LEDRA7_SYSDBA_PASSWORD";
inline constexpr const char* kVariableClaveUsuario = "LEDRA7_USER_PASSWORD";

}  // namespace ledra::cli
