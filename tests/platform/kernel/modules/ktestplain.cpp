// A shared library with no export table: not a module.
extern "C" __attribute__((visibility("default"))) int KtPlainValue(void) { return 7; }
