// Table-driven tests whose cases carry a Name: the name both in the test's
// name and wherever GoogleTest prints the case, so that a failure names the
// row it came from.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace testing_support {

template <typename Case>
concept NamedCase = requires(const Case& c) { std::string(c.Name); };

// The name generator of INSTANTIATE_TEST_SUITE_P.
struct CaseName {
  template <NamedCase Case>
  std::string operator()(const testing::TestParamInfo<Case>& info) const {
    return std::string(info.param.Name);
  }
};

// GoogleTest finds a printer by argument-dependent lookup, so a test brings
// this one into the namespace of its cases (`using testing_support::PrintTo;`).
// A case type with a PrintTo of its own keeps it: a function beats a template.
template <NamedCase Case>
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.Name;
}

}  // namespace testing_support
