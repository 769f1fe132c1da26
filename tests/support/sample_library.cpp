// A library to load at run time in the tests of the native-library loader.
extern "C" __declspec(dllexport) int sample_answer() { return 42; }
