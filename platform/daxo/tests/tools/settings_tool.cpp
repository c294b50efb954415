// Helper process for the settings tests.
//   settings_tool get <section> <key> <default-hex>   prints the value as hex
//   settings_tool set <section> <key> <value-hex>
//   settings_tool set-many <section> <prefix> <count>
#include "daxo/settings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

static std::string from_hex(const char* hex) {
    std::string out;
    for (size_t i = 0; hex[i] && hex[i + 1]; i += 2) {
        char byte[3] = {hex[i], hex[i + 1], 0};
        out += char(std::strtol(byte, nullptr, 16));
    }
    return out;
}

int main(int argc, char** argv) {
    if (argc < 5)
        return 2;
    std::string cmd = argv[1];
    if (cmd == "get") {
        std::string value = qor::reg_get_string(argv[2], argv[3], from_hex(argv[4]));
        for (unsigned char c : value)
            std::printf("%02x", c);
        std::printf("\n");
        return 0;
    }
    if (cmd == "set") {
        qor::reg_set_string(argv[2], argv[3], from_hex(argv[4]));
        return 0;
    }
    if (cmd == "set-many") {
        int count = std::atoi(argv[4]);
        for (int i = 0; i < count; ++i)
            qor::reg_set_string(argv[2], std::string(argv[3]) + std::to_string(i), std::to_string(i));
        return 0;
    }
    return 2;
}
