#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/vcl/Backend.h"

namespace vcl {
std::unique_ptr<TBackend> CreateGtkBackend() {
  std::fprintf(stderr, "vcl: the GTK backend is not built yet\n");
  std::abort();
}
}  // namespace vcl
