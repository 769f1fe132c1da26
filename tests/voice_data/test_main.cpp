// main() of the test programs that load speech models: the program may be
// started as the child process that first loads a model (voice/in_child.h).
#include <gtest/gtest.h>

#include "voice/in_child.h"

int main(int argc, char** argv) {
  if (const auto code = voice::answer_model_probe(argc, argv)) return *code;
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
