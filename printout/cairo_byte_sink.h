// cairo's bytes into a ByteSink: the write function of cairo's PDF and PNG
// streams, so that they go where every other byte of the printout goes, and
// their failure is ours to see and say.
#pragma once

#include <cairo.h>

#include "base/status.h"
#include "printout/byte_sink.h"

namespace printout {

// The closure of WriteToByteSink: the sink, and why its write failed (cairo
// keeps only that one did).
struct CairoWriteTarget {
  ByteSink* Sink = nullptr;
  base::Status Failure;
};

// `target` is a CairoWriteTarget. A write error stops cairo.
cairo_status_t WriteToByteSink(void* target, const unsigned char* data, unsigned int length);

}  // namespace printout
