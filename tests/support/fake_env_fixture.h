// Base of the tests that run on the fake machine: FakeEnv installed, and
// every test starting with a fresh console and no pending I/O error.
#pragma once

#include <gtest/gtest.h>

#include "dos/console.h"
#include "dos/io_error.h"
#include "tests/support/test_env.h"

namespace testing_support {

class FakeEnvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::TakeIoError();
    platform::InitConsole();
  }
  void TearDown() override { platform::TakeIoError(); }

  FakeEnv env_;
};

}  // namespace testing_support
