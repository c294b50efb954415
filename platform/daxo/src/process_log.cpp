/*
 * Owns the process log and the scopes that remember why an operation failed. The first get_log_mgr
 * call creates the log in the settings folder and registers its end at exit; once it has ended,
 * callers get an entry or manager that discards what is written, so logging late in the exit still
 * works. Scopes form a stack per thread and must end in reverse order of their start; note_entry
 * and note_error write to the innermost one.
 */
#include "api/log.h"
#include "daxo/settings.h"
#include "internal.h"

#include <cstdlib>
#include <mutex>
#include <new>
#include <string>
#include <sys/stat.h>

namespace {

// A manager that takes entries and keeps nothing: what get_log_mgr answers
// once the process log has ended at exit.
class null_log final : public log_mgr {
public:
    log_entry* new_entry() override {
        scratch.reset();
        return &scratch;
    }
    void commit(log_entry*) override {}
    void set_threshold(int) override {}
    void flush() override {}
    void set_callback(log_callback, void*) override {}
    void open(const char*, bool) override {}
    void set_hold(bool) override {}
    void set_auto_flush(bool) override {}

private:
    static thread_local log_entry scratch;
};
thread_local log_entry null_log::scratch;

std::once_flag log_once;
log_ring* process_log = nullptr;
bool log_ended = false;

null_log& ended_log() {
    alignas(null_log) static unsigned char storage[sizeof(null_log)];
    static null_log* log = new (storage) null_log; // never destroyed
    return *log;
}

void end_process_log() {
    log_ring* log = process_log;
    // Set before the delete, so that entries written from here on, even while the log is being
    // destroyed, take the discarding path.
    log_ended = true;
    process_log = nullptr;
    delete log; // writes what is pending
}

void start_process_log() {
    std::string folder = qor::settings_folder();
    daxo::make_folders(folder);
    std::string path = folder + "log.txt";
    process_log = new log_ring(path.c_str(), false);
    std::atexit(end_process_log);
}

} // namespace

log_mgr* get_log_mgr() {
    if (log_ended)
        return &ended_log();
    std::call_once(log_once, start_process_log);
    if (!process_log)
        return &ended_log();
    return process_log;
}

log_access get_log() {
    if (log_ended) {
        // A writer without manager: fills a scratch entry and commits nothing.
        static thread_local log_entry scratch;
        scratch.reset();
        return log_access(&scratch, nullptr);
    }
    log_mgr* mgr = get_log_mgr();
    return log_access(mgr->new_entry(), mgr);
}

// One scope chain for the process: every module's entries and errors reach it.
namespace {
thread_local log_reason_scope* current_reason_scope = nullptr;
}

log_reason_scope::log_reason_scope() : outer_(current_reason_scope) { current_reason_scope = this; }

log_reason_scope::~log_reason_scope() { current_reason_scope = outer_; }

void log_reason_scope::note_entry(const log_entry& entry) {
    log_reason_scope* scope = current_reason_scope;
    // Stops at the first error, so entries written while that error is handled cannot replace its
    // cause.
    if (scope && !scope->error_seen_ && entry.level <= 2)
        scope->last_.assign(entry.text, std::size_t(entry.length));
}

// The first error in a scope fixes the reason: the last noted entry if there is one, otherwise the
// error's own entry.
void log_reason_scope::note_error(const std::string& own_entry) {
    log_reason_scope* scope = current_reason_scope;
    if (!scope || scope->error_seen_)
        return;
    scope->error_seen_ = true;
    scope->reason_ = scope->last_.empty() ? own_entry : scope->last_;
}

// Gives the reason as an added line, or nothing if it already begins with what. For "Bad file",
// the reason "Bad file: a.txt" yields an empty string, while "Disk full" yields a line break
// followed by "Disk full".
std::string log_reason_scope::beyond(const std::string& what) const {
    std::string reason = reason_;
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' '))
        reason.pop_back();
    if (reason.empty() || reason.compare(0, what.size(), what) == 0)
        return {};
    return "\n" + reason;
}
