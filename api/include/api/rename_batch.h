#pragma once

// Several files replaced as one set: while a batch is open (one per process,
// whichever module opens it), replacement_file and safe_write leave their
// written and flushed temporaries to it instead of renaming them, and its
// commit renames them over their targets in the order they came, one after
// another. A batch that ends without commit removes them, so a save that
// fails before its commit replaces nothing. When a batch ends it also removes
// the temporaries that a process no longer running left in its folders.
//
// VARNOK_FAULT_RENAME=N ends the process (_exit) just before the N-th rename
// of its batches, for the tests that kill a save at every rename.
#include <string>

class rename_batch {
public:
    rename_batch(); // a batch opened inside another belongs to the outer one
    ~rename_batch();
    rename_batch(const rename_batch &) = delete;
    rename_batch &operator=(const rename_batch &) = delete;

    // Renames in order; false at the first that fails (errno set, its target
    // logged), the temporaries not yet renamed removed.
    bool commit();
    // The target whose rename failed, empty when none did.
    const std::string &failed() const { return failed_; }

    static bool is_open();
    // Takes the rename when a batch is open; false, leaving it to the caller,
    // when none is.
    static bool queue(const std::string &temporary, const std::string &target);
    // Whether a name is one of the writers' temporaries ("<name>.tmp<pid>-<n>",
    // hidden or not, or with "_") whose process is no longer running.
    static bool stale_temporary(const std::string &file_name);

private:
    bool outer_ = false;
    std::string failed_;
};
