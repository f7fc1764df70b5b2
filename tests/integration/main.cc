// Tests with the fake ping need no network at all: where we may, cut this
// process and every child off from it, so that no fault can send a packet.
#include <gtest/gtest.h>
#include <sched.h>

#include <cstdlib>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (std::getenv("OMBRILO_LOOPBACK_NAMESPACE") == nullptr) unshare(CLONE_NEWNET);
  return RUN_ALL_TESTS();
}
