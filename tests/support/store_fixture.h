// Base of the store tests: a scratch working directory, the fake Env, a
// clean console and a freshly started store.
#pragma once

#include <gtest/gtest.h>

#include "platform/console.h"
#include "platform/io_error.h"
#include "store/start_store.h"
#include "tests/support/store_expect.h"
#include "tests/support/test_env.h"

namespace testing_support {

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::TakeIoError();
    platform::InitConsole();
    store::StartStore();
  }

  ScratchDir dir;
  FakeEnv env;
};

}  // namespace testing_support
