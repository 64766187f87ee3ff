// The main of every test program: the platform's test layer goes in before
// the first test runs.
#include <gtest/gtest.h>

#include "testing/testing.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  platform::testing::Install();
  return RUN_ALL_TESTS();
}
