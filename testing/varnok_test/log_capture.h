/*
 * Hooks a callback into the process-wide log and keeps a copy of the level and text of each entry
 * it receives. The queries flush the log first, so entries still waiting are counted too.
 */
#pragma once

// Records the entries of the process log while it lives (tests only).
#include "api/log.h"

#include <string>
#include <vector>

namespace varnok_test {

struct captured_entry {
    int level;
    std::string text;
};

// Use one at a time: the destructor clears the callback instead of putting back an earlier one.
class log_capture {
public:
    log_capture() {
        log_mgr* mgr = get_log_mgr();
        mgr->flush(); // earlier entries are not ours
        // The log keeps this object's address, so the object must not be copied and must unhook
        // itself before it goes.
        mgr->set_callback(&log_capture::record, this);
        mgr->set_auto_flush(true);
    }
    ~log_capture() {
        log_mgr* mgr = get_log_mgr();
        mgr->flush();
        mgr->set_auto_flush(false);
        mgr->set_callback(nullptr, nullptr);
    }
    log_capture(const log_capture&) = delete;
    log_capture& operator=(const log_capture&) = delete;

    const std::vector<captured_entry>& entries() {
        get_log_mgr()->flush();
        return entries_;
    }
    // A negative level selects entries of every level.
    std::vector<std::string> texts(int level = -1) {
        std::vector<std::string> out;
        for (const auto& e : entries())
            if (level < 0 || e.level == level)
                out.push_back(e.text);
        return out;
    }
    bool contains(const std::string& part, int level = -1) {
        for (const auto& e : entries())
            if ((level < 0 || e.level == level) && e.text.find(part) != std::string::npos)
                return true;
        return false;
    }
    void clear() {
        // Without the flush, waiting entries would turn up after the clearing.
        get_log_mgr()->flush();
        entries_.clear();
    }

private:
    static void record(void* self, log_entry* entry) {
        static_cast<log_capture*>(self)->entries_.push_back({entry->level, entry->text});
    }
    std::vector<captured_entry> entries_;
};

} // namespace varnok_test
