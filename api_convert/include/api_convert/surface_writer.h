#pragma once

// The text output of the surface writers: through a replacement file, so that
// a failure leaves the previous file whole, with numbers as a stream writes
// them at the write's precision and notation.
#include "api/field_master.h"
#include "api/generic_error.h"
#include "api/number_writer.h"
#include "api/replacement_file.h"
#include "api_convert/surface_facets.h"

#include <string>
#include <string_view>

class surface_out : public number_writer {
  public:
    surface_out(replacement_file &file, int precision, bool scientific, const char *source,
                int failed_line)
        : number_writer(file, precision, scientific ? std::ios::scientific : std::ios::fixed),
          source_(source), failed_line_(failed_line) {}

    // qor::FileError at the writer's line once a write has failed.
    void check() {
        if (failed())
            qor::raise<qor::FileError>(source_, failed_line_);
    }
    // The label, one blank, the components three blanks apart, a line end.
    void triple(std::string_view label, const qor::xyzVec<double> &v) {
        text(label);
        blanks(1);
        real(v.x);
        blanks(3);
        real(v.y);
        blanks(3);
        real(v.z);
        text("\n");
    }
    // Red, green and blue one blank apart.
    void colour(const surface_colour &c) {
        real(c.red);
        blanks(1);
        real(c.green);
        blanks(1);
        real(c.blue);
    }

  private:
    const char *source_;
    int failed_line_;
};

// The lines of a writer's qor::FileError: a master without blocks (no file is
// made), a file that cannot be made, a write or the final rename that failed.
struct surface_lines {
    int no_block, no_file, failed;
};

// body(out, blocks) writes the text of the master's blocks.
template <class Body>
void write_surface(const std::string &path, const qor::FieldMaster<qor::xyzVec<double>> &master,
                   int precision, bool scientific, const char *source, surface_lines lines,
                   Body &&body) {
    const int blocks = master.blocks_number();
    if (blocks < 1)
        qor::raise<qor::FileError>(source, lines.no_block);
    replacement_file file(path);
    if (!file.ok())
        qor::raise<qor::FileError>(source, lines.no_file);
    surface_out out(file, precision, scientific, source, lines.failed);
    body(out, blocks);
    if (!out.finish() || !file.commit())
        qor::raise<qor::FileError>(source, lines.failed);
}
