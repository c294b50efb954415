#pragma once

// A whole file mapped into memory. Reading maps an existing file read-only;
// writing opens or creates the file, grows it to the given size when it is
// smaller, and maps that many bytes for reading and writing. Sizes are 32-bit
// counts, so a mapped file holds at most 4 GB.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class qor_file_io {
public:
    int file = -1;          // descriptor, -1 when none
    void* view = nullptr;   // mapped address, null when none
    std::uint32_t size = 0; // bytes mapped

    qor_file_io() = default;
    qor_file_io(const std::string& path, bool read_only, std::uint32_t size = 0);
    // Closes; an error while closing is logged, never thrown from here.
    ~qor_file_io();
    qor_file_io(const qor_file_io&) = delete;
    qor_file_io& operator=(const qor_file_io&) = delete;

    // Closes what is open, then maps the file; returns the view. A missing
    // file throws qor::FileError "Can't find file!"; other failures throw
    // qor::SystemError with the system's error number.
    void* open(const std::string& path, bool read_only, std::uint32_t size = 0);
    void close();

    // Opens or creates the file for writing without mapping it (failing as
    // open does), for a writer that puts its bytes in blocks: a shared
    // mapping is written several times slower than the file, and a full disk
    // would end the process instead of raising. The file is cut to what is
    // written.
    void open_for_blocks(const std::string& path);
    // The next bytes of the file; a failure throws qor::SystemError
    // "Error in WriteFile" with the system's error number.
    void write_block(const void* bytes, std::size_t size);

    // Bytes of the open file from an offset, read through the file rather
    // than the view: a single pass over a large file reads faster so. The
    // caller has checked the file's size; a failed or short read throws
    // qor::SystemError "Error in ReadFile".
    void read_at(void* out, std::size_t bytes, std::uint64_t offset) const;
};

// Calls take(i, row) for the rows first .. last - 1 of a file whose rows of
// row_bytes follow one another from offset, read in blocks of about 256 KB.
template <class Take>
void for_file_rows(const qor_file_io& file, std::uint64_t offset, std::size_t row_bytes,
                   int first, int last, Take take) {
    if (last <= first)
        return;
    const int block_rows = int(std::max<std::size_t>(1, (std::size_t(1) << 18) / row_bytes));
    // Filled by the reads before it is read: no clearing.
    std::unique_ptr<unsigned char[]> block(
        new unsigned char[row_bytes * std::size_t(std::min(block_rows, last - first))]);
    for (int i0 = first; i0 < last; i0 += block_rows) {
        const int i1 = std::min(last, i0 + block_rows);
        file.read_at(block.get(), row_bytes * std::size_t(i1 - i0),
                     offset + std::uint64_t(i0) * row_bytes);
        for (int i = i0; i < i1; ++i)
            take(i, block.get() + std::size_t(i - i0) * row_bytes);
    }
}
