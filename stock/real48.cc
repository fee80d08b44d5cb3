/*
 * Both ways of decoding a quantity forward to the one decoder in format.
 */
#include "stock/real48.h"

#include "format/real48.h"

namespace stock {

double DecodeReal48(const uint8_t* bytes) { return format::DecodeReal48(bytes); }

double Real48::Value() const { return format::DecodeReal48(Bytes); }

}  // namespace stock
