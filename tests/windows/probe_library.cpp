// A DLL for the run-time loader tests: one function to find by name.
extern "C" __declspec(dllexport) int vocarel_probe_answer() { return 42; }
