/*
 * Holds one descriptor and at most one mapping of it. Both ways of opening first close what was
 * held: open maps the file and sets view, while open_for_blocks leaves view null and write_block
 * then adds bytes at the file's current position. read_at needs only the descriptor. Each failing
 * place raises with its own fixed number, and system errors carry errno as well.
 */
#include "frame2d/qor_file_io.h"

#include "api/generic_error.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const source = "qor_file_io";

} // namespace

qor_file_io::qor_file_io(const std::string& path, bool read_only, std::uint32_t bytes) {
    // A throw from a constructor skips the destructor, so open closes the descriptor itself on its
    // failing paths.
    open(path, read_only, bytes);
}

qor_file_io::~qor_file_io() {
    try {
        close();
    } catch (const qor::GenericError&) {
        // Already in the log; a destructor must not throw.
    }
}

namespace {

int open_file(const std::string& path, int flags) {
    const int file = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    if (file < 0) {
        // Kept at once, since later calls may change errno.
        const int error = errno;
        if (error == ENOENT)
            qor::raise<qor::FileError>(source, 31, "Can't find file!");
        qor::raise<qor::SystemError>(source, 33, "Error in CreateFile", error);
    }
    return file;
}

} // namespace

void qor_file_io::open_for_blocks(const std::string& path) {
    close();
    file = open_file(path, O_WRONLY | O_CREAT | O_TRUNC);
}

void qor_file_io::write_block(const void* bytes, std::size_t size) {
    const char* p = static_cast<const char*>(bytes);
    while (size > 0) {
        const ssize_t put = ::write(file, p, size);
        if (put < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes sets no errno and could repeat for ever, so it is reported as a full
        // disk.
        if (put <= 0)
            qor::raise<qor::SystemError>(source, 59, "Error in WriteFile",
                                         put < 0 ? errno : ENOSPC);
        p += put;
        size -= std::size_t(put);
    }
}

void qor_file_io::read_at(void* out, std::size_t bytes, std::uint64_t offset) const {
    char* p = static_cast<char*>(out);
    while (bytes > 0) {
        // pread takes its own offset and leaves the file position alone, so reads may come in any
        // order.
        const ssize_t got = ::pread(file, p, bytes, off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        // 0 means the file ended before all the bytes came, reported as EIO.
        if (got <= 0)
            qor::raise<qor::SystemError>(source, 61, "Error in ReadFile", got < 0 ? errno : EIO);
        p += got;
        bytes -= std::size_t(got);
        offset += std::uint64_t(got);
    }
}

void* qor_file_io::open(const std::string& path, bool read_only, std::uint32_t bytes) {
    close();
    file = open_file(path, read_only ? O_RDONLY : O_RDWR | O_CREAT);
    // The mapping: the whole file for reading; for writing the file grows to
    // the size asked and is never cut.
    int error = 0;
    struct stat st;
    if (fstat(file, &st) != 0)
        error = errno;
    else if (read_only)
        size = std::uint32_t(st.st_size); // low 32 bits, as the count holds
    else {
        size = bytes;
        // A 100-byte file asked for 40 keeps its 100 bytes with 40 mapped; asked for 200 it grows,
        // the new bytes reading as zero.
        if (st.st_size < off_t(bytes) && ftruncate(file, off_t(bytes)) != 0)
            error = errno;
    }
    if (!error && size == 0)
        error = EINVAL; // the system maps no empty file
    if (error) {
        ::close(file);
        file = -1;
        size = 0;
        qor::raise<qor::SystemError>(source, 37, "Error in CreateFileMapping", error);
    }
    void* address =
        mmap(nullptr, size, read_only ? PROT_READ : PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
    if (address == MAP_FAILED) {
        error = errno;
        ::close(file);
        file = -1;
        size = 0;
        qor::raise<qor::SystemError>(source, 40, "Error in MapViewOfFile", error);
    }
    view = address;
    return view;
}

void qor_file_io::close() {
    if (view) {
        void* address = view;
        std::uint32_t bytes = size;
        // Cleared before munmap, so that after a failure the destructor's close does not unmap the
        // same address again.
        view = nullptr;
        size = 0;
        if (munmap(address, bytes) != 0) {
            int error = errno;
            if (file >= 0)
                ::close(file);
            file = -1;
            qor::raise<qor::SystemError>(source, 47, "Error in UnMapViewOfFile", error);
        }
    }
    size = 0;
    if (file >= 0) {
        int descriptor = file;
        // Forgotten before the call: a second close of the same number could hit a file opened
        // since.
        file = -1;
        if (::close(descriptor) != 0)
            qor::raise<qor::SystemError>(source, 55, "Error in CloseHandle", errno);
    }
}
