#pragma once

// Writing that never destroys the previous file: every file of one save is
// written under a temporary name in its own folder, and all are renamed over
// their targets once every one is complete. Until then nothing the targets
// held is touched; whatever is not committed is removed when the object ends.
#include <string>
#include <utility>
#include <vector>

class safe_write {
public:
    safe_write() = default;
    ~safe_write();
    safe_write(const safe_write&) = delete;
    safe_write& operator=(const safe_write&) = delete;

    // A new empty file beside the target, for the writer to fill. When it
    // cannot be made the name is still given, so the writer's own open fails
    // and reports as it does.
    std::string temporary_for(const std::string& target);
    // Creates the folder when it is missing (a failure is left to the writers
    // that use it); a folder made here goes again when the save fails and it
    // is still empty.
    void make_folder(const std::string& folder);
    // Flushes the temporaries, then renames them over their targets, the last
    // made first; a failed rename throws qor::FileError "File error!" at the
    // given source and line and removes the temporaries not yet renamed.
    // Inside an open rename_batch the renames are left to the batch.
    void commit(const char* file, int line);

private:
    std::vector<std::pair<std::string, std::string>> files_; // temporary, target
    std::vector<std::string> folders_;                       // made by this save
    bool committed_ = false;

    void discard();
};
