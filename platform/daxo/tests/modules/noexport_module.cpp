// A module without the export its kind asks for.
extern "C" __attribute__((visibility("default"))) int SomethingElse() { return 1; }
