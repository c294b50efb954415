/*
 * Checks qor::shared_ptr, which shares one value inside a process through a shared memory object
 * named after the pid and a key. The first test reaches it through two loaded modules, the others
 * directly. Together they follow the name's life: created by the first holder, joined by later
 * ones, removed with the last, and replaced when an unrelated leftover is found under it.
 */
#include "api/shared_ptr.h"
#include "modules/module_records.h"

#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdint.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// This program holds no handle on "interactive" itself: only the two modules do.
struct module {
    void* handle;
    interactive_record* record;
    // RTLD_LOCAL keeps a module's symbols out of the other's lookups, so the flag cannot be shared
    // by symbol binding. If loading fails, record is null, which the test asserts on before use.
    explicit module(const char* file) {
        handle = dlopen((std::string(VARNOK_BIN_DIR) + "/" + file).c_str(), RTLD_NOW | RTLD_LOCAL);
        record = handle ? reinterpret_cast<interactive_record* (*)()>(dlsym(handle, "GetInfoTest"))()
                        : nullptr;
    }
    // Clearing the handle makes a second call harmless. The record is not cleared and must not be
    // used after this.
    void unload() {
        if (handle)
            dlclose(handle);
        handle = nullptr;
    }
};

bool name_exists(const std::string& name) {
    // Opened without O_CREAT, so asking for the name does not create it.
    int fd = shm_open(name.c_str(), O_RDONLY, 0);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

std::string run(const char* command) {
    std::string out;
    FILE* p = popen(command, "r");
    char buf[64];
    // Lines longer than the buffer arrive in pieces and are joined again here.
    while (fgets(buf, sizeof buf, p))
        out += buf;
    pclose(p);
    return out;
}

TEST(Api_SharedPtr, two_modules_share_interactive_until_both_are_gone) {
    std::string name = "/" + std::to_string(getpid()) + "_interactive";
    // A killed process of an earlier run may have left its name under our pid.
    shm_unlink(name.c_str());
    module a("interactive_a.tshare"), b("interactive_b.tshare");
    ASSERT_TRUE(a.record && b.record);
    EXPECT_TRUE(name_exists(name));
    EXPECT_FALSE(a.record->get());
    a.record->set(true);
    EXPECT_TRUE(b.record->get());

    // Another process has its own flag.
    EXPECT_EQ(run(VARNOK_BUILD_DIR "/tests/api_interactive_tool"), "0\n");

    // With one holder left, both the value and the name must remain; only the second unload
    // removes the name.
    b.unload();
    EXPECT_TRUE(a.record->get());
    EXPECT_TRUE(name_exists(name));
    a.unload();
    EXPECT_FALSE(name_exists(name));

    // A module loaded after all let go starts with a new value.
    module c("interactive_a.tshare");
    ASSERT_TRUE(c.record);
    EXPECT_FALSE(c.record->get());
    c.unload();
}

TEST(Api_SharedPtr, a_stale_name_is_recreated_not_adopted) {
    std::string name = "/" + std::to_string(getpid()) + "_stale";
    shm_unlink(name.c_str());
    // Plants a leftover object under the name that the key "stale" gets in this process.
    int fd = shm_open(name.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    uint64_t block[2] = {0xdeadbeef, 12345}; // garbage address, another process's stamp
    ASSERT_EQ(write(fd, block, sizeof block), ssize_t(sizeof block));
    close(fd);
    {
        // Being first with a value of 0 shows that the planted block was not taken over. The
        // second pointer then joins the same object, raising its count to 2; both end with this
        // block, and the name with them.
        qor::shared_ptr<int> value("stale", true);
        EXPECT_TRUE(value.first);
        EXPECT_TRUE(value.is_valid());
        EXPECT_EQ(*value.get(), 0);
        qor::shared_ptr<int> second("stale", true);
        EXPECT_FALSE(second.first);
        EXPECT_EQ(second.get(), value.get());
        EXPECT_EQ(value.object->count, 2);
    }
    EXPECT_FALSE(name_exists(name));
}

TEST(Api_SharedPtr, a_name_too_long_gives_private_values) {
    std::string name(300, 'n');
    // 300 characters exceed the usual limit of 255 for a name, so nothing is mapped. Each pointer
    // is then first on its own storage, and setting one flag leaves the other false.
    qor::shared_ptr<bool> a(name.c_str(), true), b(name.c_str(), true);
    EXPECT_FALSE(a.is_mapped());
    EXPECT_TRUE(a.first && b.first);
    ASSERT_TRUE(a.get() && b.get());
    EXPECT_NE(a.get(), b.get());
    *a.get() = true;
    EXPECT_FALSE(*b.get());
}

} // namespace
