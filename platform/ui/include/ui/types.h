#pragma once

#include <cstdint>

namespace ui {

// Results of modal runs and message boxes.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr int IDHELP = 9;
// Static texts and group boxes that no code addresses.
constexpr int IDC_STATIC = -1;

// Message box buttons and icons (combined with |).
constexpr unsigned MB_OK = 0x0;
constexpr unsigned MB_OKCANCEL = 0x1;
constexpr unsigned MB_YESNOCANCEL = 0x3;
constexpr unsigned MB_YESNO = 0x4;
constexpr unsigned MB_TYPEMASK = 0xF;
constexpr unsigned MB_ICONERROR = 0x10;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONEXCLAMATION = 0x30;
constexpr unsigned MB_ICONINFORMATION = 0x40;
constexpr unsigned MB_ICONMASK = 0xF0;

// Mouse flag word of the mouse handlers.
constexpr unsigned MK_LBUTTON = 1;
constexpr unsigned MK_RBUTTON = 2;
constexpr unsigned MK_SHIFT = 4;
constexpr unsigned MK_CONTROL = 8;
constexpr unsigned MK_MBUTTON = 16;

// A colour as red + 256 green + 65536 blue.
using colorref = std::uint32_t;
constexpr colorref rgb(int r, int g, int b) {
    return colorref(r & 0xFF) | (colorref(g & 0xFF) << 8) | (colorref(b & 0xFF) << 16);
}
constexpr int get_r(colorref c) {
    return int(c & 0xFF);
}
constexpr int get_g(colorref c) {
    return int((c >> 8) & 0xFF);
}
constexpr int get_b(colorref c) {
    return int((c >> 16) & 0xFF);
}

struct point {
    int x = 0, y = 0;
    bool operator==(const point &) const = default;
};

struct size {
    int cx = 0, cy = 0;
    bool operator==(const size &) const = default;
};

// Left, top, right, bottom; right and bottom are outside.
struct rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
    bool contains(point p) const {
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }
    bool intersects(const rect &o) const {
        return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
    }
    void offset(int dx, int dy) {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
    bool operator==(const rect &) const = default;
};

} // namespace ui
