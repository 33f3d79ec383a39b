// Under LeakSanitizer: Mesa's software driver keeps caches it never frees and is unloaded at
// eglTerminate, which leaves its leaks without a module name to suppress. Keeping the driver
// loaded names them; the suppressions then cover the driver and LLVM's JIT only, so our own
// leaks are still reported.
#include <dlfcn.h>

#include <initializer_list>

extern "C" const char* __lsan_default_suppressions() {
  return "leak:swrast_dri.so\nleak:libLLVM\nleak:libEGL_mesa\nleak:libglapi\n";
}

namespace {
const bool kDriverPinned = [] {
  for (const char* lib : {"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "libEGL_mesa.so.0"})
    dlopen(lib, RTLD_NOW | RTLD_NODELETE | RTLD_GLOBAL);
  return true;
}();
}  // namespace
