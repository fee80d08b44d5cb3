// Base of the store tests: the fake machine in a scratch working directory
// and a freshly started store.
#pragma once

#include "store/start_store.h"
#include "tests/support/fake_env_fixture.h"
#include "tests/support/store_expect.h"

namespace testing_support {

class StoreTest : public FakeEnvTest {
 protected:
  void SetUp() override {
    FakeEnvTest::SetUp();
    store::StartStore();
  }

  ScratchDir dir_;
};

}  // namespace testing_support
