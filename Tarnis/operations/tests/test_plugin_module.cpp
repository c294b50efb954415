// The module as the host loads it: from the program folder, beside the shared
// libraries, through its one export.
#include "daxo/plug2dapi.h"
#include "daxo/plugins.h"
#include "tarnis/operations/operation_frame.h"

#include "tarnis_fixtures.h"
#include "varnok_test/ui_script.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

TEST(Tarnis_PluginModule, loaded_by_the_host) {
    varnok_test::ui_script script;
    qor::register_plugins("Tarnis.2dare", VARNOK_BIN_DIR);
    const std::vector<qor::plugin_module>& modules = qor::plugin_table("2dare");
    ASSERT_EQ(modules.size(), 1u);
    using get_info_fn = plg2dapi_plug_info* (*)();
    auto get_info = reinterpret_cast<get_info_fn>(dlsym(modules[0].handle, "GetInfo2DAPI"));
    ASSERT_NE(get_info, nullptr);
    EXPECT_EQ(get_info(), modules[0].info); // rebuilt in place
    EXPECT_EQ(get_info()->formats.size(), 153u);

    qor::Plug2DAPI& host = *qor::get_2dare();
    ASSERT_EQ(host.commands.size(), 153u);
    EXPECT_EQ(host.getInfo(33000).group, "MC");
    EXPECT_EQ(host.getInfo(33116).name, "Open Project...");
    EXPECT_EQ(host.getInfo(33152).name, "Automatic Convert List...");

    // "UnDo" through the module follows the snapshot in the list.
    qor::imagesList list;
    tarnis_test::fill_list(list, {{4, 3}, {2, 5}});
    const plg2dapiFormatInfo& undo = host.getInfo(33015);
    ASSERT_EQ(undo.name, "UnDo");
    EXPECT_FALSE(undo.enabled(list));
    save_undo_snapshot(list);
    list.remove(0, true);
    EXPECT_TRUE(undo.enabled(list));
    host.api_fun(list, 33015);
    EXPECT_EQ(list.count(), 2);
    EXPECT_FALSE(undo.enabled(list));

    // An operation's body asks for its parameters.
    script->dialog("Arithmetic Operations with Constant").cancel();
    host.api_fun(list, 33017);
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].name, "Arithmetic Operations with Constant");
    EXPECT_EQ(script->remaining(), 0u);
}

} // namespace
