// Shared libraries loaded on first use: a process that never needs one (no HTML part, no
// digest) does not pay for loading and relocating it and its own dependencies.
#pragma once

#include <dlfcn.h>

#include <mutex>

#include "classlib/Errors.h"

namespace mimedocs {

// Looks `name` up in the library open at `handle` into `function`; false when it is missing.
template <class F>
bool FindFunction(void* handle, F& function, const char* name)
{
    function = reinterpret_cast<F>(dlsym(handle, name));
    return function != nullptr;
}

// The functions of the library `soname` as a struct T of function pointers, loaded by the
// first call; `fill(handle, functions)` looks each one up (FindFunction) and says whether all
// were found. Raises EFOpenError(soname), on every call, when the library or a function is
// missing.
template <class T, class Fill>
const T& LoadedLibrary(const char* soname, Fill fill)
{
    static T library;
    static bool found = false;
    static std::once_flag loaded;
    std::call_once(loaded, [&] {
        void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
        T functions;
        if (handle != nullptr && fill(handle, functions)) {
            library = functions;
            found = true;
        }
    });
    if (!found)
        throw EFOpenError(soname);
    return library;
}

}  // namespace mimedocs
