#pragma once

// The image program's document. The images are the process-wide list's; the
// document keeps what shows the active one (the list's current image): an
// 8-bit display bitmap with its colour table, the display limits, the zoom
// rectangles and the palette. It handles the file commands and "&Fashion...".
#include "pictra/image_palette.h"

#include "ui/dib.h"
#include "ui/document.h"
#include "ui/types.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The display bitmap is one block: a 40-byte header, 256 colour entries, then
// one index per pixel, rows from image row 0 (the bottom line on screen), each
// padded to a multiple of 4 bytes.
constexpr std::size_t bitmap_header_size = 40;
constexpr std::size_t bitmap_table_size = 256 * 4;
static_assert(sizeof(ui::bitmap_info_header) == bitmap_header_size);
static_assert(sizeof(ui::rgb_quad) == 4);

// The start of the pixels of a bitmap block: after the header and a colour table
// of the header's count of colours used, or when that is 0 of 2 entries for 1
// bit, 16 for 4 and 256 for 8 (none above 8 bits).
std::uint8_t* find_bitmap_bits(std::uint8_t* block);
const std::uint8_t* find_bitmap_bits(const std::uint8_t* block);

class ImageDoc : public ui::document {
public:
    ImageDoc();
    ~ImageDoc() override;

    // The framework's paths: the New command (the first call, at start-up, asks
    // nothing), recent files, the command line, dropped files, saving on exit.
    bool on_new_document() override;
    // A failure shows a message naming the file, or the error's text.
    bool on_open_document(const std::string& path) override;
    bool on_save_document(const std::string& path) override;

    // For the active image: the block allocated (or kept when the size holds),
    // the header and colours written, the limits taken from its active pixels.
    // The indices are left to refresh_display. False when it could not be made.
    bool build_display_bitmap(int width, int height, bool reset);
    // Every index anew from the active image's values, masks and the limits.
    bool refresh_display();
    // The palette's used colours into the bitmap.
    bool refresh_colors();
    // Shows the list's current image after the current index changed.
    void activate_image();
    // The document's path and title from the active image.
    virtual void update_title();
    void invalidate_views(bool erase);
    std::uint8_t* find_bitmap_bits() const;

    // The header and colour table of the display bitmap, as drawing takes them;
    // an empty header without a bitmap.
    ui::bitmap_info display_info() const;

    // The file commands, "&Image..." and "&Fashion...".
    void on_file_open();
    void on_file_close();
    void on_file_save();
    void on_file_save_as();
    void on_set_image();
    void on_fashion();
    // The ROI and marker files of the active image.
    void on_roi_open();
    void on_roi_save_as();
    void on_markers_open();
    void on_markers_close();
    void on_markers_save_as();

    std::unique_ptr<std::uint8_t[]> display_bitmap;
    // The colour table of the display: a true-colour screen needs no palette to
    // be realised, so only the colours are kept.
    std::vector<ui::rgb_quad> display_palette;
    image_palette paint_palette;
    double display_min;
    double display_max;
    ui::rect zoom_rect;
    ui::rect prev_zoom_rect;

    // How the bitmap block is allocated; null for a failure (tests replace it).
    static std::uint8_t* (*allocate_bitmap)(std::size_t bytes);

private:
    bool make_display_palette();
    // Writes the active image (there must be one), then names it after the
    // path; FileError passes.
    void write_active_image(const std::string& path);
    bool started_ = false; // the start-up new document has been made
};

// The class the document template names.
class PictraDoc : public ImageDoc {};

// The message of the last open that failed and showed one, for start-up, which
// ends with it; empty when none did (start-up empties it first).
std::string& last_open_failure();
