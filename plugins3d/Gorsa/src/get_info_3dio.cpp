// The one entry of the plug-in.
#include "api_convert/plugin_record.h"
#include "gorsa/io_gorsa.h"

namespace {

// Has static storage, so the record outlives the call that fills it.
plg3dPlugInfo record;

} // namespace

// Describes three formats, of which "fld" has functions of its own while "apt" and "i3d" share
// write_apt and read_apt. The flags and not the pointers tell what is on offer: "i3d" has a write
// function but can_write = false, so it is offered for reading only. As structured is true and
// unstructured false in all three, a change to what the functions accept has to be made in the
// flags as well.
extern "C" __attribute__((visibility("default"))) plg3dPlugInfo *GetInfo3DIO() {
    return fill_plugin_record(record, "Gorsa",
                              {{.structured = true,
                                .unstructured = false,
                                .values = true,
                                .can_write = true,
                                .can_read = true,
                                .extension = "fld",
                                .description = "Flowfield",
                                .write = write_fld,
                                .read = read_fld},
                               {.structured = true,
                                .unstructured = false,
                                .values = false,
                                .can_write = true,
                                .can_read = true,
                                .extension = "apt",
                                .description = "Geometry",
                                .write = write_apt,
                                .read = read_apt},
                               {.structured = true,
                                .unstructured = false,
                                .values = true,
                                .can_write = false,
                                .can_read = true,
                                .extension = "i3d",
                                .description = "Geometry&Field",
                                .write = write_apt,
                                .read = read_apt}});
}
