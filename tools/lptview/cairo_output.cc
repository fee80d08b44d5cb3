/*
 * Hands each block cairo writes to the OutputFile behind the untyped pointer, and reduces the
 * resulting status to cairo's own.
 */
#include "tools/lptview/cairo_output.h"

#include "tools/lptview/output_file.h"

namespace lptview {

cairo_status_t WriteToOutput(void* output, const unsigned char* data, unsigned int length) {
  return static_cast<OutputFile*>(output)->Write(data, length).IsOk() ? CAIRO_STATUS_SUCCESS
                                                                       : CAIRO_STATUS_WRITE_ERROR;
}

}  // namespace lptview
