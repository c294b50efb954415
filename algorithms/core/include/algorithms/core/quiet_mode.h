#pragma once
// The image library's silent flag and its one way of telling the user.
//
// Each module that links the image library has its own copy of the flag
// (hidden symbols), so setting it in one plug-in leaves the others alone.

#include <string>

// Non-zero: the image library's routines skip their bad-input messages.
extern int quiet_mode;

namespace algo {

// Sets quiet_mode for a scope and restores the old value on every way out.
class quiet_guard {
public:
    explicit quiet_guard(int value = 1) : _old(quiet_mode) { quiet_mode = value; }
    ~quiet_guard() { quiet_mode = _old; }
    quiet_guard(const quiet_guard&) = delete;
    quiet_guard& operator=(const quiet_guard&) = delete;

private:
    int _old;
};

// A bad-input message ("<routine>: <problem>"), shown through qor::message
// unless quiet_mode is set.
void report(const std::string& text);

// A message that quiet_mode does not silence.
void report_always(const std::string& text);

}  // namespace algo
