// The built programs, where the build puts them (STOCK_BIN_DIR, which every
// test target is given): each test that runs one names it from here.
#pragma once

#include <string>

namespace testing_support::programs {

inline const std::string kQuendix = STOCK_BIN_DIR "/quendix";
inline const std::string kPhysical = STOCK_BIN_DIR "/physical";
inline const std::string kStockdb = STOCK_BIN_DIR "/stockdb";
inline const std::string kStockgen = STOCK_BIN_DIR "/stockgen";
inline const std::string kLptview = STOCK_BIN_DIR "/lptview";

}  // namespace testing_support::programs
