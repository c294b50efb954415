#pragma once

// The field viewer started headless in the test process with the field format
// plug-ins of the program folder and the test operations, and small grids
// written as ".xyz" files.
#include "orvex/main_frame.h"
#include "orvex/orvex_app.h"
#include "orvex/orvex_doc.h"
#include "orvex/orvex_view.h"

#include "api/field_xml.h"
#include "daxo/field_data.h"
#include "daxo/field_io.h"
#include "daxo/plugins.h"
#include "ui/frame.h"
#include "varnok_test/app_run.h"
#include "varnok_test/temp_folder.h"
#include "varnok_test/ui_script.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace orvex_test {

using V = qor::xyzVec<double>;
using master_t = qor::FieldMaster<V>;
using scalar_field = qor::Field<double, V>;

const std::string test_modules = std::string(VARNOK_BUILD_DIR) + "/tests/orvex-modules";

// The field format plug-ins of the program folder and the test operations,
// loaded once for the process.
inline void load_plugins() {
    qor::register_plugins("*.3dio", nullptr);
    qor::register_plugins("*.3zari", test_modules.c_str());
}

// An ni x nj structured block in the plane z = z0 with "Cp" = base + node index.
inline void add_block(master_t& m, int ni, int nj, double z0, double base,
                      const std::string& family = "") {
    const int b = m.blocks_number();
    m.set_nodes_number(b, ni * nj);
    for (int j = 0; j < nj; ++j)
        for (int i = 0; i < ni; ++i)
            m.nodes[b].data[i + j * ni] = V(i, j, z0);
    m.set_topology(b, new qor::StructMesh(ni, nj));
    m.set_block_family(b, family);
    int k = m.field_index("Cp");
    if (k < 0) {
        m.add_double_field()->set_name("Cp");
        k = int(m.fields.size()) - 1;
    }
    m.allocate_field_block(k, b);
    auto* f = static_cast<scalar_field*>(m.fields[size_t(k)]);
    for (int i = 0; i < ni * nj; ++i)
        f->value_at(b, i) = base + i;
}

// A file of one block per entry of `bases` (the block's "Cp" base), each 3 x 2.
inline void write_grid(const std::string& path, const std::vector<double>& bases, double z0 = 0) {
    master_t m;
    for (double base : bases)
        add_block(m, 3, 2, z0, base);
    write_field_xml(path, m, qor::ambient_flow<double>(), qor::mesh_features<double>(), 6,
                    std::ios::fixed);
}

// The values of block b of the function (by default "Cp"), in node order.
inline std::vector<double> values_of(master_t& m, int b, const std::string& name = "Cp") {
    const int k = m.field_index(name);
    if (k < 0 || !m.fields[size_t(k)]->has_data(b))
        return {};
    auto* f = static_cast<scalar_field*>(m.fields[size_t(k)]);
    return std::vector<double>(f->blocks[b].data, f->blocks[b].data + f->blocks[b].size);
}

// The values of the function (by default "Cp") on every block, in order.
inline std::vector<double> master_values(master_t& m, const std::string& name = "Cp") {
    std::vector<double> out;
    for (int b = 0; b < m.blocks_number(); ++b)
        for (double v : values_of(m, b, name))
            out.push_back(v);
    return out;
}

// The same of a file.
inline std::vector<double> file_values(const std::string& path, const std::string& name = "Cp") {
    qor::field_data<double> data;
    if (!read_field(data, path))
        return {};
    return master_values(data.master, name);
}

// The program run headless in this process with the test operations; the
// settings in a folder of the test's own.
struct app_fixture : testing::Test {
    static void SetUpTestSuite() { load_plugins(); }

    varnok_test::temp_folder home;
    varnok_test::env_guard settings{"VARNOK_HOME", home.path().c_str()};
    varnok_test::current_folder_guard keep_folder; // Save As enters the file's folder
    varnok_test::ui_script script;
    OrvexApp app;
    OrvexDoc* doc = nullptr;
    OrvexView* view = nullptr;

    // Settings the start-up is to find.
    virtual void before_run() {}

    void SetUp() override {
        before_run();
        qor::get_field_data().families.clear();
        undo_available = false;
        app.services.register_plugins = [](const char*, const char*) {};
        app.services.set_owner_window = [](ui::window*) {};
        app.services.program_folder = home.path() + "/";
        varnok_test::run_app(app, "Orvex", {"--headless"});
        doc = dynamic_cast<OrvexDoc*>(app.get_doc_template()->get_document());
        view = dynamic_cast<OrvexView*>(app.get_doc_template()->get_view());
        ASSERT_NE(doc, nullptr);
        ASSERT_NE(view, nullptr);
    }

    ui::frame_window& frame() { return *app.get_doc_template()->get_frame(); }
    // A grid of the blocks in the test's folder.
    std::string grid(const std::string& name, const std::vector<double>& bases, double z0 = 0) {
        const std::string path = home / name;
        write_grid(path, bases, z0);
        return path;
    }
    // Whether the command is enabled now, as its menu item would show it.
    bool enabled(int id) { return ui::query_command_state(frame(), id).enabled(); }
};

} // namespace orvex_test
