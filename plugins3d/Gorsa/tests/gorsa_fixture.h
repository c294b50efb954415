#pragma once

// Grids, files and the messages shown, for the FLD and APT tests.
#include "field_fixture.h"
#include "gorsa/io_gorsa.h"
#include "shown_messages.h"
#include "varnok_test/expect_error.h"
#include "varnok_test/temp_folder.h"

#include <string>
#include <vector>

namespace gorsa_fixture {

using namespace field_fixture;

// A 4 x 3 structured block, a triangle block and a 2 x 2 structured block, with
// "Cp" everywhere, "p0" on block 0 only, "wind on" and the normals "$_N".
inline master_t mixed_master() {
    master_t m;
    plane(m, 0, 4, 3, V(0, 0, 0.5), V(1, 0, 0), V(0, 1, 0));
    elements<3>(m, 1, {V(0, 0, 1), V(1, 0, 1), V(0, 1, 1)}, {{0, 1, 2}});
    plane(m, 2, 2, 2, V(5, 5, 5), V(0.25, 0, 0), V(0, 0.5, 0));
    add_mixed_fields(m);
    m.compute_normals();
    return m;
}

// read() fails with the file error of the reader's line, or (line 0) returns.
template <class Read> void expect_read(int line, Read read) {
    if (line)
        EXPECT_TRUE(varnok_test::throws<qor::FileError>(read, "IO_gorsa", line, "File error!"));
    else
        read();
}

} // namespace gorsa_fixture
