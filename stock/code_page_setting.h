// STOCK_CODEPAGE: the code page the database's texts are in (437 when unset
// or empty), read once at start before anything is shown. A number that is
// none of the code pages there are is said on standard error, naming the
// setting and the ones there are, and the process ends with exit code 2:
// a report printed in the wrong letters is worse than none.
#pragma once

namespace stock {

void UseCodePageSetting();

}  // namespace stock
