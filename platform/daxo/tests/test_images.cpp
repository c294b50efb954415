#include "daxo/images.h"
#include "modules/images_record.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <string>

namespace {

// Modules stay loaded: the list may hold their images until the process ends.
images_record* load(const char* file) {
    const std::string path = std::string(VARNOK_BIN_DIR) + "/" + file;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return nullptr;
    auto entry = reinterpret_cast<images_record* (*)()>(dlsym(handle, "GetInfoTest"));
    return entry ? entry() : nullptr;
}

TEST(Daxo_Images, two_modules_share_one_list_that_records_undo) {
    images_record* a = load("images_a.timg");
    images_record* b = load("images_b.timg");
    ASSERT_TRUE(a && b);
    ASSERT_NE(a->add, b->add); // each module runs its own copy of the core

    qor::imagesList& list = qor::get_images();
    EXPECT_EQ(a->list(), &list);
    EXPECT_EQ(b->list(), &list);
    EXPECT_TRUE(list.recording);

    qor::image* added = a->add("wind_off_sens", 3.5f);
    EXPECT_EQ(b->find("wind_off_sens"), added);
    EXPECT_EQ(b->value_of("wind_off_sens"), 3.5f);
    EXPECT_EQ(b->find("wind_on_sens"), nullptr);
    EXPECT_EQ(list.find_image("wind_off_sens"), added);
    EXPECT_EQ(list.current(), added);

    // Added with recording on, so one undo takes it away again.
    ASSERT_EQ(list.history().size(), 1u);
    b->list()->undo();
    EXPECT_EQ(a->find("wind_off_sens"), nullptr);
    EXPECT_EQ(list.count(), 0);
}

} // namespace
