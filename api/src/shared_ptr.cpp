#include "api/shared_ptr.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdint.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qor {

namespace {

constexpr size_t block_size = 16; // address, then the publisher's process start time

// A name outlives its process on Linux, and process ids are reused: the block
// carries the start time of the process that made it, so a stale one is known.
uint64_t process_stamp() {
    static uint64_t stamp = [] {
        uint64_t value = 0;
        if (FILE* f = fopen("/proc/self/stat", "r")) {
            char buf[1024];
            size_t n = fread(buf, 1, sizeof buf - 1, f);
            fclose(f);
            buf[n] = '\0';
            // Field 22 (start time) counts from the field after the command's ')'.
            if (char* p = strrchr(buf, ')')) {
                int field = 2;
                for (char* tok = strtok(p + 1, " "); tok; tok = strtok(nullptr, " "))
                    if (++field == 22) {
                        value = strtoull(tok, nullptr, 10);
                        break;
                    }
            }
        }
        return value;
    }();
    return stamp ^ (uint64_t(getpid()) << 40);
}

} // namespace

shared_ptr_base::shared_ptr_base(const char* name, Deletable* object_) : object(object_) {
    if (name)
        map(name);
}

shared_ptr_base::~shared_ptr_base() { let_go(); }

void shared_ptr_base::let_go() {
    if (object) {
        bool last = object->count <= 1;
        object->release();
        object = nullptr;
        // Whoever deletes the value removes the name too (a child after fork leaves
        // its parent's name alone).
        if (last && mapped && owner_pid == getpid())
            shm_unlink(mapping_name.c_str());
    }
    if (view)
        munmap(view, block_size);
    view = nullptr;
    if (handle >= 0)
        close(handle);
    handle = -1;
    mapped = false;
}

void shared_ptr_base::reset(Deletable* object_, const char* name) {
    if (name) {
        let_go();
        map(name);
        return;
    }
    object = object_;
    if (object)
        object->add_ref();
    if (mapped && view)
        view[0] = object;
}

void shared_ptr_base::map(const char* name) {
    first = true;
    mapped = false;
    owner_pid = getpid();
    mapping_name = "/" + std::to_string(owner_pid) + "_" + name;
    const char* n = mapping_name.c_str();

    int fd = -1;
    for (int attempt = 0; attempt < 2 && fd < 0; ++attempt) {
        fd = shm_open(n, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            first = true;
            if (ftruncate(fd, block_size) != 0) {
                close(fd);
                shm_unlink(n);
                return;
            }
            break;
        }
        if (errno != EEXIST)
            return; // a private value, silently
        fd = shm_open(n, O_RDWR | O_CLOEXEC, 0600);
        if (fd < 0)
            return;
        struct stat st;
        bool usable = fstat(fd, &st) == 0 && st.st_size >= off_t(block_size);
        uint64_t stamp = 0;
        if (usable && pread(fd, &stamp, sizeof stamp, 8) != ssize_t(sizeof stamp))
            usable = false;
        if (usable && stamp == process_stamp()) {
            first = false;
            break;
        }
        // Left by a dead process that had our id: start afresh.
        close(fd);
        fd = -1;
        shm_unlink(n);
    }
    if (fd < 0)
        return;

    void* p = mmap(nullptr, block_size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) {
        close(fd);
        if (first)
            shm_unlink(n);
        first = true;
        return;
    }
    handle = fd;
    view = static_cast<void**>(p);
    if (first) {
        uint64_t stamp = process_stamp();
        memcpy(reinterpret_cast<char*>(p) + 8, &stamp, sizeof stamp);
    }
    if (first && object)
        view[0] = object;
    else
        object = static_cast<Deletable*>(view[0]);
    mapped = true;
    if (object)
        object->add_ref();
}

} // namespace qor
