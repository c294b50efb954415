// "&Export...": the view drawn as on screen into a 24-bit BMP or an SVG file.
#include "view_fixture.h"

#include "pictra/resources.h"
#include "pictra/view_export.h"

#include "api/xml_reader.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using pictra_test::make_image;
using pictra_test::view_fixture;

// Each test queues dialog answers in the script, sends the export command to the view and then
// reads the result back from disk. The fixture puts a two-coloured image in a view of known size,
// so the BMP can be checked byte by byte against its header fields and against a fresh screen
// drawing. The SVG only has to parse. Cancelling and a path that cannot be written are checked by
// what the folder holds afterwards.
std::string bytes_of(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
// Little-endian: the loop starts at the highest byte, so B4 04 00 00 gives 0x04B4 = 1204.
std::uint32_t u32(const std::string &b, std::size_t at) {
    std::uint32_t v = 0;
    for (int k = 3; k >= 0; --k)
        v = (v << 8) | std::uint8_t(b[at + std::size_t(k)]);
    return v;
}
std::uint16_t u16(const std::string &b, std::size_t at) {
    return std::uint16_t(std::uint8_t(b[at]) | (std::uint8_t(b[at + 1]) << 8));
}

struct Export : view_fixture {
    void SetUp() override {
        auto im = make_image(100, 50, "Pressure");
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 100; ++x)
                im->data()(x, y) = x < 50 ? 0.0f : 100.0f;
        show(std::move(im));
        // 401 columns: rows of 1203 bytes padded to 1204.
        size_view(401, 300);
        draw();
    }
    // Counts direct entries, subfolders included. The folder must exist, since directory_iterator
    // throws otherwise.
    int files_in(const std::string &folder) {
        return int(std::distance(std::filesystem::directory_iterator(folder),
                                 std::filesystem::directory_iterator()));
    }
};

TEST_F(Export, a_bmp_file_of_the_client_area) {
    const std::string path = home / "out/view.bmp";
    std::filesystem::create_directory(home / "out");
    // The answer is queued first because the dialog runs inside command().
    script->file({path});
    command(pictra::ID_EXPORT);
    ASSERT_FALSE(script.shown().empty());
    const std::string proposed = script.shown().back().file_name;
    EXPECT_EQ(proposed.substr(proposed.size() - 9), "_view.svg");
    const std::string b = bytes_of(path);
    const std::uint32_t stride = 1204, height = 300;
    // 14 bytes of file header and 40 of info header precede the pixels: 54 + 1204 * 300 = 361254.
    ASSERT_EQ(b.size(), 54 + stride * height);
    EXPECT_EQ(b.substr(0, 2), "BM");
    EXPECT_EQ(u32(b, 2), b.size());
    EXPECT_EQ(u16(b, 6), 0);
    EXPECT_EQ(u16(b, 8), 0);
    EXPECT_EQ(u32(b, 10), 54u);
    EXPECT_EQ(u32(b, 14), 40u);
    EXPECT_EQ(u32(b, 18), 401u);
    EXPECT_EQ(u32(b, 22), height);
    EXPECT_EQ(u16(b, 26), 1);
    EXPECT_EQ(u16(b, 28), 24);
    EXPECT_EQ(u32(b, 30), 0u);
    EXPECT_EQ(u32(b, 34), stride * height);

    // Pixels inside the image as the screen drawing has them, blue first, rows
    // bottom-up.
    ui::image_dc screen(401, 300, ui::dc::kind::screen);
    // Drawn at the view's own size, so window_point below gives places valid in both the drawing
    // and the file.
    view->on_draw(screen);
    for (const ui::point px : {ui::point{10, 25}, ui::point{90, 25}}) {
        const ui::point w = view->geometry.window_point(px.x, px.y);
        const std::uint32_t rgb = screen.row(w.y)[w.x];
        // Window row 0 is the last row in the file: it starts at 54 + 299 * 1204 = 360050, while
        // row 299 starts at 54.
        const std::size_t at =
            54 + std::size_t(height - 1 - std::uint32_t(w.y)) * stride + std::size_t(w.x) * 3;
        EXPECT_EQ(std::uint8_t(b[at]), rgb & 0xFF) << px.x;
        EXPECT_EQ(std::uint8_t(b[at + 1]), (rgb >> 8) & 0xFF) << px.x;
        EXPECT_EQ(std::uint8_t(b[at + 2]), (rgb >> 16) & 0xFF) << px.x;
    }
    // The two probes lie on either side of column 50. Without this check a picture of one colour
    // would pass the comparison above.
    EXPECT_NE(
        screen.row(view->geometry.window_point(10, 25).y)[view->geometry.window_point(10, 25).x],
        screen.row(view->geometry.window_point(90, 25).y)[view->geometry.window_point(90, 25).x]);
}

TEST_F(Export, an_svg_file_that_parses_and_cancel_writes_nothing) {
    std::filesystem::create_directory(home / "out");
    script->file_cancel();
    command(pictra::ID_EXPORT);
    EXPECT_EQ(files_in(home / "out"), 0);

    const std::string path = home / "out/view.svg";
    script->file({path});
    command(pictra::ID_EXPORT);
    xml_reader reader;
    EXPECT_NE(reader.load(path, "svg"), nullptr);
    // One entry also shows that no temporary file stays beside the export.
    EXPECT_EQ(files_in(home / "out"), 1);
}

TEST_F(Export, an_unwritable_path_shows_a_message_and_keeps_what_was_there) {
    for (const char *name : {"old.bmp", "old.svg"}) {
        const std::string path = home / name;
        // A folder bearing the file's name makes the write fail, and the file inside it shows
        // whether the old content survived.
        std::filesystem::create_directory(path);
        std::ofstream(path + "/keep") << "kept";
        script->file({path});
        script->answer(ui::IDYES, path + " already exists.\nReplace it?");
        script->answer(ui::IDOK);
        command(pictra::ID_EXPORT);
        // Nothing left over means that both the replace question and the error message were really
        // shown.
        EXPECT_EQ(script->remaining(), 0u);
        const std::string said = script.shown().back().text;
        // Only the start is compared; the reason after the line break may vary.
        EXPECT_EQ(said.rfind("Cannot write " + path + "\n", 0), 0u) << said;
        EXPECT_EQ(bytes_of(path + "/keep"), "kept");
        EXPECT_EQ(files_in(path), 1);
    }
}

} // namespace
