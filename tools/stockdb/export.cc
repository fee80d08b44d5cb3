#include "tools/stockdb/export.h"

namespace stockdb {

int RunExport(const Database&, const ExportOptions&, std::FILE* err) {
  std::fputs("stockdb export: not built yet\n", err);
  return 1;
}

}  // namespace stockdb
