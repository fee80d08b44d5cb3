/*
 * Runs ParseCommandLine over two tables of argument lists. Lists in the first must parse and give
 * the expected options, compared one field at a time. Lists in the second must come back as
 * kInvalid with a detail text that is not empty, whatever its wording. A new case is one more
 * entry in the matching table.
 */
#include "tools/stockgen/stockgen_options.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string_view>
#include <vector>

namespace stockgen {
namespace {

struct GoodCase {
  std::vector<std::string_view> Args;
  Options Expected;
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// GoodCase.
void PrintTo(const GoodCase& c, std::ostream* os) {
  for (auto arg : c.Args) *os << arg << ' ';
}

class GoodCommandLineTest : public testing::TestWithParam<GoodCase> {};

TEST_P(GoodCommandLineTest, GivesTheOptions) {
  Options options;
  ASSERT_TRUE(ParseCommandLine(GetParam().Args, &options).IsOk());
  const Options& expected = GetParam().Expected;
  EXPECT_EQ(options.ItemCount, expected.ItemCount);
  EXPECT_EQ(options.Seed, expected.Seed);
  EXPECT_EQ(options.Full, expected.Full);
  EXPECT_EQ(options.Help, expected.Help);
  EXPECT_EQ(options.Directory, expected.Directory);
}

// A field left out of a case keeps its default from Options, so the defaults are checked too.
// 18446744073709551615 is 2^64 - 1, the largest 64-bit unsigned value. The help cases need no
// directory, and after -h even a count that is no number is let through.
INSTANTIATE_TEST_SUITE_P(
    Args, GoodCommandLineTest,
    testing::Values(GoodCase{{"db"}, {.Directory = "db"}},
                    GoodCase{{"-n", "185192", "--full", "/tmp/big"},
                             {.ItemCount = 185192, .Full = true, .Directory = "/tmp/big"}},
                    GoodCase{{"--seed", "18446744073709551615", "x", "-n", "0"},
                             {.ItemCount = 0, .Seed = 18446744073709551615u, .Directory = "x"}},
                    GoodCase{{"-n", "5", "--help"}, {.ItemCount = 5, .Help = true}},
                    GoodCase{{"-h", "-n", "nonsense"}, {.Help = true}}));

class BadCommandLineTest : public testing::TestWithParam<std::vector<std::string_view>> {};

TEST_P(BadCommandLineTest, IsRefused) {
  Options options;
  const base::Status parsed = ParseCommandLine(GetParam(), &options);
  EXPECT_EQ(parsed.KindOf(), base::Status::Kind::kInvalid);
  EXPECT_FALSE(parsed.Detail().empty());
}

// 185193 is one past the largest count accepted above, and 12x shows that digits followed by
// something else are refused whole.
INSTANTIATE_TEST_SUITE_P(Args, BadCommandLineTest,
                         testing::Values(std::vector<std::string_view>{},
                                         std::vector<std::string_view>{"a", "b"},
                                         std::vector<std::string_view>{"-n"},
                                         std::vector<std::string_view>{"-n", "12x", "db"},
                                         std::vector<std::string_view>{"-n", "-1", "db"},
                                         std::vector<std::string_view>{"-n", "185193", "db"},
                                         std::vector<std::string_view>{"--seed", "", "db"},
                                         std::vector<std::string_view>{"--seed", "-3", "db"},
                                         std::vector<std::string_view>{"--fast", "db"}));

}  // namespace
}  // namespace stockgen
