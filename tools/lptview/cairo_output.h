// cairo's bytes into an OutputFile: the write function of cairo's PDF and
// PNG streams, so that they go through the file system as every other byte
// of the preview does, and their failure is ours to see and say.
#pragma once

#include <cairo.h>

namespace lptview {

// `output` is the OutputFile. A write error stops cairo; the OutputFile
// keeps its cause.
cairo_status_t WriteToOutput(void* output, const unsigned char* data, unsigned int length);

}  // namespace lptview
