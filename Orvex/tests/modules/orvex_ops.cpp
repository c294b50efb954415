// A 3ZARI module for the program's tests: operations in a menu of their own
// (with a submenu and a separator first), in "Edit" and "Tools"; operations that
// change values or the geometry, throw, name the field after a file, leave an
// image behind the model, ask for help while they run, or are never enabled.
// DECOY builds the module planted in the current folder, which must never load.
#include "daxo/plg3dapi_plug_info.h"

#include "api/generic_error.h"
#include "api/image.h"
#include "ui/command.h"
#include "ui/help.h"

#include <new>

namespace {

plg3dapi_plug_info block;

void nothing(qor::field_data<double>&) {}

#ifndef DECOY
// Every value of every user function + 1.
void add_one(qor::field_data<double>& data) {
    auto& m = data.master;
    for (int k = 0; k < int(m.fields.size()); ++k) {
        if (!qor::is_user_function(m, k) || m.fields[size_t(k)]->element() != qor::field_element::scalar)
            continue;
        auto* f = static_cast<qor::Field<double, qor::xyzVec<double>>*>(m.fields[size_t(k)]);
        for (int b = 0; b < m.blocks_number(); ++b)
            if (f->has_data(b))
                for (int i = 0; i < f->blocks[b].size; ++i)
                    f->value_at(b, i) += 1;
    }
}

void throw_index(qor::field_data<double>&) { qor::raise<qor::IndexError>("ops.cpp", 643); }
void throw_bad_alloc(qor::field_data<double>&) { throw std::bad_alloc(); }
void change_then_throw(qor::field_data<double>& data) {
    add_one(data);
    qor::raise<qor::ValueError>("ops.cpp", 77);
}
void name_field(qor::field_data<double>& data) { data.path = data.path + ".named.xyz"; }

// Doubles every coordinate and makes the first user function current.
void grow(qor::field_data<double>& data) {
    auto& m = data.master;
    for (int b = 0; b < m.blocks_number(); ++b)
        for (int i = 0; i < m.nodes[b].size; ++i) {
            auto& p = m.nodes[b].data[i];
            p = qor::xyzVec<double>(2 * p.x, 2 * p.y, 2 * p.z);
        }
    for (int k = 0; k < int(m.fields.size()); ++k)
        if (qor::is_user_function(m, k)) {
            data.function_name = m.fields[size_t(k)]->name();
            break;
        }
}

// A 3 x 2 image of the values 0 .. 5 behind the model; the next call changes
// one value in place.
qor::image& backdrop() {
    static qor::image im(3, 2);
    return im;
}
void leave_image(qor::field_data<double>& data) {
    qor::image& im = backdrop();
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            im.data()(x, y) = float(x + 3 * y);
    data.resected_image = &im;
}
void change_image(qor::field_data<double>& data) {
    backdrop().data()(0, 0) = 2.5f;
    data.resected_image = &backdrop();
}
void drop_image(qor::field_data<double>& data) { data.resected_image = nullptr; }

// F1 in the operation's own dialog (206).
void ask_help(qor::field_data<double>&) {
    ui::request_help(ui::HID_BASE_RESOURCE + 206, ui::HELP_CONTEXT);
}
#endif

plg3dapiFormatInfo operation(const char* group, const char* name, const char* help_file,
                             const char* topic, void (*action)(qor::field_data<double>&) = nothing,
                             bool (*rebuild_all)() = no) {
    return {group, name, name, action, always, rebuild_all, help_file, topic};
}

} // namespace

extern "C" __attribute__((visibility("default"))) plg3dapi_plug_info* GetInfo3DAPI() {
#ifdef DECOY
    static const std::vector<plg3dapiFormatInfo> operations = {
        operation("Decoy", "Planted...", "decoy.chm", "decoy.chm::/html/planted.htm")};
    return build_3dapi_block(block, "Decoy", "", operations);
#else
    static const std::vector<plg3dapiFormatInfo> operations = [] {
        std::vector<plg3dapiFormatInfo> ops = {
            operation("KEL Processing", "Dress Image$Init...", "kel3d.chm",
                      "kel3d.chm::/html/dress_init.htm"),
            operation("KEL Processing", "Dress Image$Realize", "kel3d.chm", ""),
            operation("Edit", "Flip Normals", "edit3d.chm", "edit3d.chm::/html/flip.htm"),
            operation("Tools", "Add One", "tools3d.chm", "tools3d.chm::/html/add_one.htm",
                      add_one),
            separator_3d("Tools"),
            operation("Tools", "Throw Index Error", "", "", throw_index),
            operation("Tools", "Throw Bad Alloc", "", "", throw_bad_alloc),
            operation("Tools", "Change Then Throw", "", "", change_then_throw),
            operation("Tools", "Name Field", "", "", name_field),
            operation("Tools", "Grow", "", "", grow, yes),
            operation("Tools", "Leave Image", "", "", leave_image),
            operation("Tools", "Change Image", "", "", change_image),
            operation("Tools", "Drop Image", "", "", drop_image),
            operation("Tools", "Help Inside...", "tools3d.chm", "tools3d.chm::/html/inside.htm",
                      ask_help),
        };
        plg3dapiFormatInfo disabled = operation("Tools", "Never Enabled", "", "");
        disabled.enabled = never;
        ops.push_back(disabled);
        return ops;
    }();
    return build_3dapi_block(block, "Test", "KEL Processing", operations);
#endif
}
