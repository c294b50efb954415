#pragma once

// A whole file mapped into memory. Reading maps an existing file read-only;
// writing opens or creates the file, grows it to the given size when it is
// smaller, and maps that many bytes for reading and writing. Sizes are 32-bit
// counts, so a mapped file holds at most 4 GB.
#include <cstddef>
#include <cstdint>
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
};
