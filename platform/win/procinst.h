// Procedure instances: a function as a 32-bit value that fits a block.
//
// The programs hand callbacks to the suite's libraries inside byte-exact
// blocks (a descriptor's 4-byte callback field). A function address does
// not fit 32 bits here, so MakeProcInstance answers a token that stands for
// the function and remembers its type; the library that finds the value in
// the block turns it back with ProcFromInstance, which answers the function
// only when asked for exactly the type it was made with (null otherwise, and
// for 0 or a value that is no token). The same function of the same type
// gives the same token; tokens stay valid for the process's life (programs
// make each instance once and keep it). One thread only.
#pragma once

#include <type_traits>
#include <typeinfo>

#include "platform/win/module.h"
#include "platform/win/windef.h"

namespace win::detail {
DWORD MakeProcToken(FARPROC fn, const std::type_info& type);
FARPROC ProcOfToken(DWORD token, const std::type_info& type);
}  // namespace win::detail

// The 32-bit value of the function (never 0); the instance is not used.
template <class F>
  requires std::is_function_v<F>
DWORD MakeProcInstance(F* fn, HINSTANCE /*instance*/) {
  if (!fn) return 0;
  return win::detail::MakeProcToken(reinterpret_cast<FARPROC>(fn), typeid(F));
}

// The function behind the value, when it was made with type F exactly.
template <class F>
  requires std::is_function_v<F>
F* ProcFromInstance(DWORD value) {
  return reinterpret_cast<F*>(win::detail::ProcOfToken(value, typeid(F)));
}

// Kept for the programs' calls; tokens live as long as the process.
inline void FreeProcInstance(DWORD /*value*/) {}
