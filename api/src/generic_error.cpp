/*
 * Reports errors at the moment they are constructed, to the log reason scope and the log, and
 * keeps message texts alive for errors that hold bare pointers.
 */
#include "api/generic_error.h"

#include "api/log.h"

#include <mutex>
#include <set>
#include <string>

namespace qor {

GenericError::GenericError(const char* file_, int line_, const char* what_, int code_)
    : what(what_), code(code_), file(file_), line(line_) {
    // Null texts count as empty; "bad size", "a.h" and 7 give "bad size in:a.h:7".
    const std::string own = std::string(what ? what : "") + " in:" + (file ? file : "") + ":" +
                            std::to_string(line);
    log_reason_scope::note_error(own);
    get_log().set_level(2).write(own);
}

// The base constructor runs first, so the general message precedes the code in the log.
SystemError::SystemError(const char* file_, int line_, const char* what_, int code_)
    : GenericError(file_, line_, what_, code_) {
    get_log().set_level(2).write("System error # ").write(code);
}

const char* keep_text(const std::string& text) {
    static std::mutex guard;
    static std::set<std::string>* texts = new std::set<std::string>; // outlives every error
    std::lock_guard<std::mutex> lock(guard);
    // Set elements do not move on later inserts, so the pointer stays valid; equal texts share one
    // copy.
    return texts->insert(text).first->c_str();
}

} // namespace qor
