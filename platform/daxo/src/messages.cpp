/*
 * Routes notices, errors and questions to an installed hook, or to stderr and the log when there
 * is none. While a flood guard object is alive, the first notice or error goes through and later
 * ones are only counted; the outermost guard logs the count and the last text when it ends. The
 * flood state is shared by all threads, so a guard in one thread also holds back messages from the
 * others.
 */
#include "daxo/messages.h"
#include "api/log.h"

#include <cstdio>
#include <mutex>

namespace {

std::mutex hook_guard;
qor::message_hook current_hook;

struct flood_state {
    int depth = 0;
    bool shown = false;
    long suppressed = 0;
    std::string last;
} flood;
std::mutex flood_guard;

bool default_hook(qor::message_kind kind, const std::string& text) {
    const char* label = kind == qor::message_kind::error      ? "Error: "
                        : kind == qor::message_kind::question ? "Question (answered No): "
                                                              : "";
    std::fprintf(stderr, "%s%s\n", label, text.c_str());
    get_log().set_level(kind == qor::message_kind::error ? 1 : 3).write(label).write(text);
    return false;
}

bool show(qor::message_kind kind, const std::string& text) {
    // Questions go through even in a flood, as the caller needs their answer.
    if (kind != qor::message_kind::question) {
        std::lock_guard<std::mutex> lock(flood_guard);
        if (flood.depth > 0) {
            if (flood.shown) {
                ++flood.suppressed;
                flood.last = text;
                return false;
            }
            flood.shown = true;
        }
    }
    // Copied so that the hook runs with no lock held and may itself call message() or
    // set_message_hook().
    qor::message_hook hook;
    {
        std::lock_guard<std::mutex> lock(hook_guard);
        hook = current_hook;
    }
    return hook ? hook(kind, text) : default_hook(kind, text);
}

} // namespace

namespace qor {

bool message(const std::string& text, bool ask) {
    return show(ask ? message_kind::question : message_kind::notice, text);
}

void message_error(const std::string& text) { show(message_kind::error, text); }

void set_message_hook(message_hook hook) {
    std::lock_guard<std::mutex> lock(hook_guard);
    current_hook = std::move(hook);
}

message_flood_guard::message_flood_guard() {
    std::lock_guard<std::mutex> lock(flood_guard);
    if (flood.depth++ == 0) {
        flood.shown = false;
        flood.suppressed = 0;
        flood.last.clear();
    }
}

message_flood_guard::~message_flood_guard() {
    long count = 0;
    std::string last;
    {
        std::lock_guard<std::mutex> lock(flood_guard);
        // Five notices under two nested guards: one is shown, four are counted, and the log line
        // waits until depth reaches 0.
        if (--flood.depth > 0)
            return;
        count = flood.suppressed;
        last.swap(flood.last);
    }
    if (count > 0)
        get_log().set_level(3).write(count).write(" further messages not shown; the last: ").write(last);
}

} // namespace qor
