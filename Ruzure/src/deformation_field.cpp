/*
 * Writes marker positions and their displacements as an ObjectXYZ XML text: first a block of x, y,
 * z rows, then one block of values for each of DX, DY, DZ and DR. The shorter overload only
 * supplies the date. The longer one checks the columns and feeds field_text, which gathers the
 * text and hands it to a replacement file in large pieces. finish has to come last, because it
 * writes the remainder and commits the file.
 */
#include "ruzure/deformation_field.h"

#include "api/generic_error.h"
#include "api/replacement_file.h"
#include "api/string_utils.h"

#include <charconv>

namespace ruzure {

namespace {

const char *const source = "deformation_field";

// The text goes out in pieces of about a megabyte; the first failure sticks.
class field_text {
  public:
    explicit field_text(const std::string &path) : file_(path) {
        if (!file_.ok())
            qor::raise<qor::FileError>(source, __LINE__);
        // The spare 512 bytes take the piece that crosses the limit, so short pieces never make
        // the string grow.
        text_.reserve(chunk + 512);
    }
    void put(std::string_view s) {
        text_ += s;
        if (text_.size() >= chunk)
            flush();
    }
    // "%g": six significant digits in the shorter of fixed and exponent form.
    void put(double v) {
        char buffer[32];
        // to_chars ignores the locale, so the decimal sign is always a point, and it writes no
        // terminator, hence the length taken from end. 1234567 becomes 1.23457e+06.
        auto [end, ec] =
            std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 6);
        put(std::string_view(buffer, ec == std::errc() ? std::size_t(end - buffer) : 0));
    }
    void finish() {
        flush();
        if (!ok_ || !file_.commit())
            qor::raise<qor::FileError>(source, __LINE__);
    }

  private:
    static constexpr std::size_t chunk = 1 << 20;
    void flush() {
        // The write stands left of &&, so it runs even after an earlier piece has failed.
        ok_ = file_.write(text_) && ok_;
        text_.clear();
    }
    replacement_file file_;
    std::string text_;
    bool ok_ = true;
};

const std::string blanks4(4, ' '), blanks8(8, ' '), blanks12(12, ' ');

} // namespace

void write_deformation_field(std::span<const double> x, std::span<const double> y,
                             std::span<const double> z, std::span<const double> dx,
                             std::span<const double> dy, std::span<const double> dz,
                             std::span<const double> dr, int n, const std::string &path) {
    write_deformation_field(x, y, z, dx, dy, dz, dr, n, path, date_string());
}

void write_deformation_field(std::span<const double> x, std::span<const double> y,
                             std::span<const double> z, std::span<const double> dx,
                             std::span<const double> dy, std::span<const double> dz,
                             std::span<const double> dr, int n, const std::string &path,
                             const std::string &date) {
    const std::size_t count = n < 0 ? 0 : std::size_t(n);
    // Checked before field_text opens the path, so a negative count or a short column raises
    // without touching the file.
    for (std::span<const double> a : {x, y, z, dx, dy, dz, dr})
        if (n < 0 || a.size() < count)
            qor::raise<qor::IndexError>(source, __LINE__);
    field_text out(path);
    out.put("<?xml version=\"1.0\"?>\n<!--");
    // The date goes into an XML comment and so must not contain two hyphens in a row.
    out.put(date);
    out.put("-->\n<ObjectXYZ>\n");
    out.put(blanks4 + "<FunctionsNamesList>\n" + blanks8 + "DX  DY  DZ  DR  \n" + blanks4 +
            "</FunctionsNamesList>\n" + blanks4 + "<BlockXYZ>\n" + blanks8 + "<NodesNumber>" +
            std::to_string(count) + "</NodesNumber>\n" + blanks8 + "<Nodes>\n");
    for (std::size_t i = 0; i < count; ++i) {
        out.put(blanks12);
        out.put(x[i]);
        out.put(blanks12);
        out.put(y[i]);
        out.put(blanks12);
        out.put(z[i]);
        out.put("\n");
    }
    out.put(blanks8 + "</Nodes>\n");
    const std::pair<const char *, std::span<const double>> functions[] = {
        {"DX", dx}, {"DY", dy}, {"DZ", dz}, {"DR", dr}};
    for (const auto &[name, values] : functions) {
        out.put(blanks8 + "<Function id=\"" + name + "\">");
        for (std::size_t j = 0; j < count; ++j) {
            // Six values to a line: j = 0, 6, 12 start a new one, so eight values make lines of
            // six and two.
            if (j % 6 == 0) {
                out.put("\n");
                out.put(blanks12);
            }
            out.put(values[j]);
            out.put(blanks4);
        }
        out.put("\n" + blanks8 + "</Function>\n");
    }
    out.put(blanks8 + "<Topology>\n" + blanks12 + "<Scattering>\n" + blanks12 + "</Scattering>\n" +
            blanks8 + "</Topology>\n" + blanks4 + "</BlockXYZ>\n" + "</ObjectXYZ>");
    out.finish();
}

} // namespace ruzure
