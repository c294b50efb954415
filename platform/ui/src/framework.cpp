/*
 * Starts and stops the window framework and holds its single backend, either fltk or headless. The
 * choice comes from the arguments and the environment, and library messages are routed to message
 * boxes while the framework runs. Code that needs a backend calls detail::current(), which starts
 * one on demand, while code that must not start one uses current_if_started().
 */
#include "ui/framework.h"
#include "ui/common_dialogs.h"

#include "api/log.h"
#include "backend.h"
#include "daxo/messages.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace ui {

namespace {

std::unique_ptr<detail::backend> the_backend;

std::string &program_name() {
    static std::string name =
        program_invocation_short_name ? program_invocation_short_name : "Varnok";
    return name;
}

// Only a question answered Yes gives true; errors and notices are shown and give false.
bool message_hook(qor::message_kind kind, const std::string &text) {
    switch (kind) {
    case qor::message_kind::question:
        return message_box(text, MB_YESNO | MB_ICONQUESTION) == IDYES;
    case qor::message_kind::error:
        message_box(text, MB_OK | MB_ICONERROR);
        return false;
    case qor::message_kind::notice:
        break;
    }
    message_box(text, MB_OK | MB_ICONEXCLAMATION);
    return false;
}

} // namespace

// The first match wins: --headless, then an environment value of exactly "1", then a missing or
// empty display. Thus --headless wins even when a display is set.
backend_kind choose_backend(const std::vector<std::string> &args, const char *headless_env,
                            const char *display_env) {
    for (const auto &a : args)
        if (a == "--headless")
            return backend_kind::headless;
    if (headless_env && std::strcmp(headless_env, "1") == 0)
        return backend_kind::headless;
    if (!display_env || !*display_env)
        return backend_kind::headless;
    return backend_kind::fltk;
}

backend_kind choose_backend(int argc, char **argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i] ? argv[i] : "");
    return choose_backend(args, std::getenv("VARNOK_HEADLESS"), std::getenv("DISPLAY"));
}

void start(backend_kind kind) {
    the_backend = kind == backend_kind::fltk ? detail::make_fltk() : detail::make_headless();
    qor::set_message_hook(&message_hook);
    get_log()
        .set_level(4)
        .write("Window framework started: ")
        .write(kind == backend_kind::fltk ? "fltk" : "headless");
}

// The program name is the last part of the path: "/usr/bin/demo" gives "demo".
void start(int argc, char **argv) {
    if (argc > 0 && argv && argv[0]) {
        const char *slash = std::strrchr(argv[0], '/');
        set_app_name(slash ? slash + 1 : argv[0]);
    }
    start(choose_backend(argc, argv));
}

void stop() {
    if (!the_backend)
        return;
    // The hook goes first, because message boxes need the backend that is about to be destroyed.
    qor::set_message_hook(nullptr);
    the_backend.reset();
}

bool started() {
    return the_backend != nullptr;
}

backend_kind current_backend() {
    return detail::current().kind();
}

const std::string &app_name() {
    return program_name();
}
void set_app_name(const std::string &name) {
    program_name() = name;
}

size screen_size() {
    return detail::current().screen_size();
}

rect adjust_window_rect(const rect &client) {
    const rect m = detail::current().frame_margins();
    return {client.left - m.left, client.top - m.top, client.right + m.right,
            client.bottom + m.bottom};
}

namespace detail {

// A start from here sees no command line, so only the environment decides. A call after stop()
// starts a new backend.
backend &current() {
    if (!the_backend)
        start(choose_backend(0, nullptr));
    return *the_backend;
}

backend *current_if_started() {
    return the_backend.get();
}

} // namespace detail

} // namespace ui
