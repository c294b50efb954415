#pragma once

// The scoped wait cursor of the long project operations, with the window
// framework's interface. It shows nothing.
namespace kel_detail {

class wait_cursor {
public:
    wait_cursor() = default;
    wait_cursor(const wait_cursor&) = delete;
    wait_cursor& operator=(const wait_cursor&) = delete;
    void end() { active_ = false; }
    void restart() { active_ = true; }
    void restore() {}
    bool active() const { return active_; }

private:
    bool active_ = true;
};

} // namespace kel_detail
