#pragma once

#include "ui/export.h"
#include "ui/types.h"

#include <string>
#include <vector>

namespace ui {

// Standard cursors.
constexpr int IDC_ARROW = 32512;
constexpr int IDC_IBEAM = 32513;
constexpr int IDC_WAIT = 32514;
constexpr int IDC_CROSS = 32515;
constexpr int IDC_SIZEALL = 32646;
constexpr int IDC_NO = 32648;
constexpr int IDC_HAND = 32649;

// A cursor by id: a standard one or a resource the program registered a picture
// for. Id 0 is no cursor (the pointer hidden).
struct cursor {
    int id = 0;
    bool valid() const { return id != 0; }
    bool operator==(const cursor &) const = default;
};

// A cursor picture: rows of '#' (black), '.' (white) and ' ' (clear), all of one
// width, with the hot spot.
struct cursor_picture {
    std::vector<std::string> rows;
    point hotspot;
};
UI_API void register_cursor(int resource_id, const cursor_picture &picture);
UI_API const cursor_picture *cursor_picture_of(cursor c);

UI_API cursor load_standard_cursor(int idc);
// The registered resource cursor; an invalid cursor when none is registered.
UI_API cursor load_cursor(int resource_id);

// The cursor of the program's windows: set returns the one it replaces.
UI_API cursor set_cursor(cursor c);
UI_API cursor get_cursor();
// Display count: show adds one, hide takes one; the pointer shows at 0 and above.
UI_API int show_cursor(bool show);
// Position in screen pixels. While confined, a position set is clamped into the
// rectangle (the pointer itself is not grabbed: the rectangle is recorded, and
// positions the program sets are clamped into it).
UI_API point get_cursor_pos();
UI_API bool set_cursor_pos(point p);
UI_API bool clip_cursor(const rect *r); // null releases
UI_API bool get_clip_cursor(rect &r);   // false when not confined

// The wait cursor: a count of requests. While it is above 0 the windows show the
// wait cursor, except while a message box, a modal dialog or a plug-in window is
// up (the arrow then), after which it returns.
UI_API void begin_wait_cursor();
UI_API void end_wait_cursor(); // never below 0
UI_API void restore_wait_cursor();
UI_API int wait_cursor_count();

// A wait cursor for a scope: ends on every way out, exceptions included; end and
// restart let a routine drop it around a dialog of its own.
class UI_API wait_cursor {
  public:
    wait_cursor();
    ~wait_cursor();
    wait_cursor(const wait_cursor &) = delete;
    wait_cursor &operator=(const wait_cursor &) = delete;
    void end();
    void restart();
    void restore();
    bool active() const { return active_; }

  private:
    bool active_ = true;
};

// What the pointer shows now over the program's windows (invalid: hidden).
UI_API cursor displayed_cursor();

} // namespace ui
