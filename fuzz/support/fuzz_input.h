#pragma once

// Shared by the fuzz targets. Each input is written to files of a scratch
// folder emptied for it, and read back the way the suite reads a file. The
// suite's own errors are the expected answers to hostile input; anything
// else (a crash, a sanitizer report, another exception, a leak) is a finding.
#include "api/generic_error.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fuzz {

class input {
public:
    // Empties the scratch folder; its folders stay, empty.
    input(const std::uint8_t* data, std::size_t size);

    std::string_view all() const { return bytes_; }
    // The first byte (0 when none) and the bytes after it: a choice and a file.
    unsigned choice() const { return bytes_.empty() ? 0u : unsigned(std::uint8_t(bytes_[0])); }
    std::string_view after_choice() const { return bytes_.empty() ? bytes_ : bytes_.substr(1); }
    // The bytes before the first zero byte, and those after it (empty when none).
    std::string_view head() const { return bytes_.substr(0, bytes_.find('\0')); }
    std::string_view tail() const;

    // Writes the bytes to a file of the scratch folder (folders made on the
    // way) and answers its path.
    std::string file(const std::string& name, std::string_view bytes) const;
    // The same with a hole of zero bytes (sparse, so it costs nothing) after
    // the first `at` bytes: formats sized by their length stay small inputs.
    std::string file_with_hole(const std::string& name, std::string_view bytes, std::size_t at,
                               std::uint64_t hole) const;

private:
    std::string_view bytes_;
};

// Reads the input as an image file of that name through the image format
// dispatch, as the programs open one; answers 0 for the fuzzer.
int read_as_image(const std::uint8_t* data, std::size_t size, const std::string& name);
// Reads a file already written, as read_as_image does; a region of it when
// `window` (at least 0) places a 64 x 64 window: formats whose images are
// always large unpack only that much, so the fuzzer stays fast.
int read_image_file(const std::string& path, int window = -1);

// Runs the read; the suite's error family is an answer, not a finding.
template <class F> void read_quietly(F&& read) {
    try {
        read();
    } catch (const qor::GenericError&) {
    }
}

} // namespace fuzz
