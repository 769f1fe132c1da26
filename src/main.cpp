#include "app/startup.h"
#include "voice/in_child.h"

int main(int argc, char** argv) {
  // Started as the child process that first loads a speech model: nothing else.
  if (const auto code = voice::answer_model_probe(argc, argv)) return *code;
  return app::run(argc, argv);
}
