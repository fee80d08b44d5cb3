/*
 * Hands cairo's output to a ByteSink and keeps the sink's first failure in the target, refusing
 * later calls without writing again.
 */
#include "printout/cairo_byte_sink.h"

#include <string_view>

namespace printout {

cairo_status_t WriteToByteSink(void* target, const unsigned char* data, unsigned int length) {
  auto& to = *static_cast<CairoWriteTarget*>(target);
  if (!to.Failure.IsOk()) return CAIRO_STATUS_WRITE_ERROR;
  to.Failure = to.Sink->Write(std::string_view(reinterpret_cast<const char*>(data), length));
  return to.Failure.IsOk() ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

}  // namespace printout
