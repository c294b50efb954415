// Refers to a function that no library defines: loading must fail.
extern "C" int varnok_symbol_nobody_defines(int);

extern "C" __attribute__((visibility("default"))) void* GetInfoTest() {
    static int value = varnok_symbol_nobody_defines(1);
    return &value;
}
