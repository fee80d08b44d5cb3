// What takes the sheets as the interpreter ejects them: a renderer. Each
// renderer keeps its own failure and returns it from its own Finish, so
// that the interpreter goes on to the end of the stream whatever became of
// the output (the skipped codes are counted over all of it).
#pragma once

#include "printout/page_model.h"

namespace printout {

class SheetSink {
 public:
  virtual ~SheetSink() = default;
  // `sheet` is valid only during the call: the interpreter fills the same
  // storage with the next sheet.
  virtual void TakeSheet(const Sheet& sheet) = 0;
};

}  // namespace printout
