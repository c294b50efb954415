#pragma once

// Writing a file so that a failure never destroys the previous one: the bytes go
// to a new file beside the target (the target of a link, keeping its mode) that is
// renamed over it once complete. A writable file in a folder that admits no new
// file, and a device or pipe, are written in place instead.
#include <string>
#include <string_view>

class replacement_file {
public:
    // Opens the file to write; ok() is false when neither way is possible (errno set).
    explicit replacement_file(const std::string& path);
    ~replacement_file(); // discards what was written unless committed
    replacement_file(const replacement_file&) = delete;
    replacement_file& operator=(const replacement_file&) = delete;

    bool ok() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    bool in_place() const { return in_place_; }
    bool write(std::string_view bytes);
    // Closes and puts the new file in place; false (target as it was, unless
    // written in place) on any failure. Inside an open rename_batch the file
    // is flushed and its rename left to the batch.
    bool commit();

private:
    void discard();
    std::string target_;
    std::string temporary_;
    int fd_ = -1;
    bool in_place_ = false;
    bool failed_ = false;
};

// The whole text through a replacement_file; false on any failure, errno saying why.
bool replace_file_contents(const std::string& path, std::string_view bytes);
