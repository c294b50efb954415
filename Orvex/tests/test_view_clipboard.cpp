// Copy, Cut and Paste of whole blocks through the clipboard, run as the Edit
// menu sends them: the transfer file and its record, the repeated stamp, the
// camera after Paste, Undo after Cut, the failures of each clipboard call and
// records that do not come from a Copy.
#include "orvex_fixture.h"

#include "orvex/clipboard_block.h"
#include "orvex/clipboard_calls.h"

#include "api/field_selection.h"
#include "daxo/settings.h"
#include "ui/clipboard.h"
#include "ui/command.h"
#include "varnok_test/log_capture.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using orvex_test::values_of;
namespace fs = std::filesystem;

// Runs the Edit commands on a document of three six-node blocks and checks what reaches the
// clipboard, the transfer file, the blocks and the message script. A Copy or Cut writes the
// selected blocks to a file and puts a 512-byte record with a stamp and that file's path on the
// clipboard; a Paste reads the record back and appends the blocks. The clock, the last pasted
// stamp and the table of clipboard calls are shared by the whole process, so they are reset around
// the tests. The helpers open and close the clipboard themselves, so a command must have closed it
// before they can work.
struct Orvex_Clipboard : orvex_test::app_fixture {
    // The clock handed out in SetUp reads this member, so a test that raises it gives its next
    // Copy a different stamp.
    std::time_t now = 1734427681;
    void SetUp() override {
        app_fixture::SetUp();
        // The lambda holds a pointer to this fixture, so TearDown has to replace it before the
        // fixture is destroyed.
        orvex::stamp_clock() = [this] { return now; };
        // The clock starts at the same value in each test, so a stamp remembered from an earlier
        // one could match and bring up the repeat question.
        orvex::last_pasted_stamp().clear();
        // Blocks A, B and C with "Cp" from 0, 10 and 20.
        ASSERT_TRUE(doc->on_open_document(grid("abc.xyz", {0, 10, 20})));
        // Cleared after loading, so that a later is_modified() tells only what the commands did.
        doc->set_modified_flag(false);
        // A known text with no block record beside it: Paste starts out disabled, and a Copy that
        // fails early can be recognised because the text is still there.
        put_text("before");
    }
    void TearDown() override {
        clipboard_seam() = clipboard_calls();
        orvex::stamp_clock() = [] { return std::time(nullptr); };
        orvex::last_pasted_stamp().clear();
    }
    // Goes through the frame, so the command's update rule applies and a disabled command does not
    // reach the view.
    void run(int id) { frame().user_command(id); }
    void select(std::initializer_list<int> blocks) {
        // The list becomes the whole selection rather than an addition to it; an empty list leaves
        // nothing selected.
        qor::unselect_all(doc->master);
        for (int b : blocks)
            qor::select_block(doc->master, b);
    }
    // The clipboard is closed when it opens now.
    static bool closed() {
        // Relies on a second open failing while a command still holds the clipboard. A successful
        // probe closes it again and so leaves no trace.
        if (!ui::open_clipboard())
            return false;
        ui::close_clipboard();
        return true;
    }
    static void put_text(const std::string& text) {
        // A fatal assertion leaves only the function it stands in, and that function must return
        // void; the calling test runs on with the failure recorded.
        ASSERT_TRUE(ui::open_clipboard());
        // Drops the other formats too, a block record included, so that the text alone remains.
        ui::empty_clipboard();
        ui::set_clipboard_text(text);
        ui::close_clipboard();
    }
    // Gives an empty string when the clipboard cannot be opened, so a comparison with the expected
    // text fails in that case as well.
    static std::string clipboard_text() {
        std::string text;
        if (ui::open_clipboard()) {
            ui::get_clipboard_text(text);
            ui::close_clipboard();
        }
        return text;
    }
    std::vector<std::uint8_t> record() {
        std::vector<std::uint8_t> data;
        if (ui::open_clipboard()) {
            ui::get_clipboard_data(view->clipboard_format, data);
            ui::close_clipboard();
        }
        return data;
    }
    // Places raw bytes under the view's own format without a Copy, which lets a test bring back an
    // earlier record or offer an altered one.
    void put_record(const std::vector<std::uint8_t>& data) {
        ASSERT_TRUE(ui::open_clipboard());
        ui::empty_clipboard();
        ASSERT_TRUE(ui::set_clipboard_data(view->clipboard_format, data));
        ui::close_clipboard();
    }
    static std::string path_of(const std::vector<std::uint8_t>& r) {
        // The stamp fills the first 256 bytes and the path starts at byte 256, both ended by a
        // zero. The size test keeps the offset inside the data; a record of another size gives an
        // empty path.
        return r.size() == 512 ? std::string(reinterpret_cast<const char*>(r.data()) + 256) : "";
    }
    std::vector<double> all_values() { return orvex_test::master_values(doc->master); }
    // Six consecutive values for each base, as one block holds them: cp({0, 20}) is 0 to 5
    // followed by 20 to 25.
    static std::vector<double> cp(std::initializer_list<double> bases) {
        std::vector<double> out;
        for (double base : bases)
            for (int i = 0; i < 6; ++i)
                out.push_back(base + i);
        return out;
    }
};

TEST_F(Orvex_Clipboard, copy_of_whole_blocks_pastes_them_after_the_last_unselected_with_normals) {
    select({0, 2});
    ASSERT_TRUE(enabled(ui::ID_EDIT_COPY));
    run(ui::ID_EDIT_COPY);
    EXPECT_TRUE(script.messages().empty());
    EXPECT_FALSE(doc->is_modified());
    EXPECT_TRUE(closed());
    const auto r = record();
    // The record the fuzz target's seeds are made of.
    std::vector<std::uint8_t> expected;
    // The clock has not moved since the Copy, so copy_stamp() gives the same stamp again and the
    // records can be compared byte for byte, padding included.
    ASSERT_TRUE(orvex::make_block(orvex::copy_stamp(), orvex::transfer_file("Orvex"), expected));
    EXPECT_EQ(r, expected);
    // Reading the record as a C string stops at the stamp's zero, which therefore sits at index
    // 17.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data())).size(), 17u);
    EXPECT_EQ(orvex_test::file_values(path_of(r)), cp({0, 20}));

    ASSERT_TRUE(enabled(ui::ID_EDIT_PASTE));
    run(ui::ID_EDIT_PASTE);
    EXPECT_TRUE(script.messages().empty());
    EXPECT_TRUE(closed());
    ASSERT_EQ(doc->master.blocks_number(), 5);
    // Blocks 0 and 2 were copied, so their copies follow the three originals in the same order, as
    // blocks 3 and 4.
    EXPECT_EQ(all_values(), cp({0, 10, 20, 0, 20}));
    EXPECT_TRUE(doc->is_modified());
    for (int b : {3, 4}) {
        EXPECT_EQ(qor::block_selection_state(doc->master, b), 0) << b;
        // A negative index means that the document has no such field; has_data then asks for each
        // pasted block separately.
        const int n = doc->master.field_index("$_N");
        ASSERT_GE(n, 0);
        EXPECT_TRUE(doc->master.fields[size_t(n)]->has_data(b)) << b;
    }
    // The originals keep their selection.
    EXPECT_EQ(qor::block_selection_state(doc->master, 0), 1);
}

TEST_F(Orvex_Clipboard, the_same_stamp_asks_before_it_pastes_again_and_only_the_last_counts) {
    select({1});
    run(ui::ID_EDIT_COPY);
    // Kept because the next Copy replaces it on the clipboard, and it is needed again at the end.
    const auto x = record();
    run(ui::ID_EDIT_PASTE);
    ASSERT_EQ(doc->master.blocks_number(), 4);
    const std::string question =
        "You have already inserted these blocks.\nDo You want to repeart this operation?";

    script->answer(ui::IDNO, question);
    run(ui::ID_EDIT_PASTE);
    // Answering No leaves the four blocks alone and must still close the clipboard, although Paste
    // stops halfway.
    EXPECT_EQ(doc->master.blocks_number(), 4);
    EXPECT_TRUE(closed());
    script->answer(ui::IDYES, question);
    run(ui::ID_EDIT_PASTE);
    EXPECT_EQ(doc->master.blocks_number(), 5);
    EXPECT_EQ(values_of(doc->master, 4), cp({10}));

    // A copy Y a second later, pasted; then X's record again needs no question.
    now += 1;
    select({0});
    run(ui::ID_EDIT_COPY);
    run(ui::ID_EDIT_PASTE);
    EXPECT_EQ(doc->master.blocks_number(), 6);
    put_record(x);
    run(ui::ID_EDIT_PASTE);
    EXPECT_EQ(doc->master.blocks_number(), 7);
    // Five pastes raised two questions. The record put back last was not asked about, since the
    // Paste in between had replaced its stamp as the remembered one.
    EXPECT_EQ(script.messages(), (std::vector<std::string>{question, question}));
}

TEST_F(Orvex_Clipboard, paste_fits_an_empty_document_and_only_resets_a_full_one) {
    select({2});
    run(ui::ID_EDIT_COPY);

    // Full: home translation, no pan, zoom 1, the fit of the three blocks kept.
    doc->view.x_scroll = 7;
    doc->view.xy_scale = 3;
    doc->view.set_translation({1, 2, 3});
    const double radius = doc->view.model_radius;
    run(ui::ID_EDIT_PASTE);
    EXPECT_EQ(doc->view.model_radius, radius);
    EXPECT_EQ(doc->view.x_scroll, 0);
    EXPECT_EQ(doc->view.xy_scale, 1);
    // The z of the translation (1, 2, 3) set above has given way to the home value.
    EXPECT_EQ(doc->view.matrix[14], doc->view.first_translate.z);

    doc->set_modified_flag(false);
    doc->OnFileClose();
    ASSERT_EQ(doc->master.blocks_number(), 0);
    // A value that no fit of this block would give, so the checks below can tell a new fit from a
    // radius left untouched.
    doc->view.model_radius = 99;
    // This record was already pasted above, and closing the document does not forget its stamp, so
    // the repeat question comes up again.
    script->answer(ui::IDYES);
    run(ui::ID_EDIT_PASTE);
    ASSERT_EQ(doc->master.blocks_number(), 1);
    EXPECT_NEAR(doc->view.model_radius, doc->field_draw.half_size, 1e-12);
    EXPECT_NE(doc->view.model_radius, 99);
}

TEST_F(Orvex_Clipboard, cut_then_undo_restores_the_blocks_and_their_own_functions) {
    // "T" lives on block B only.
    auto* t = doc->master.add_double_field();
    t->set_name("T");
    // Only block 1 gets data, one value for each of its six nodes; blocks 0 and 2 have none in
    // this field.
    t->set_block(1, 6);
    for (int i = 0; i < 6; ++i)
        t->blocks[1].data[i] = 100 + i;
    qor::add_cleared_selection(doc->master);
    select({1});
    ASSERT_TRUE(enabled(ui::ID_EDIT_CUT));
    run(ui::ID_EDIT_CUT);
    EXPECT_TRUE(closed());
    EXPECT_EQ(all_values(), cp({0, 20}));
    // The field goes together with the only block that had data in it.
    EXPECT_LT(doc->master.field_index("T"), 0);
    EXPECT_TRUE(doc->is_modified());
    // The transfer file carries the block's own function as well, here 100 to 105.
    EXPECT_EQ(orvex_test::file_values(path_of(record()), "T"), cp({100}));

    ASSERT_TRUE(enabled(ui::ID_EDIT_UNDO));
    run(ui::ID_EDIT_UNDO);
    // The block returns to its old place between the other two, not to the end.
    EXPECT_EQ(all_values(), cp({0, 10, 20}));
    EXPECT_EQ(values_of(doc->master, 1, "T"), cp({100}));
}

TEST_F(Orvex_Clipboard, copy_and_cut_wait_for_whole_blocks) {
    // Six nodes make a whole block. The last case adds one node of block 2 to the whole of block
    // 0: a single partly selected block is enough to disable both commands.
    struct {
        std::vector<std::pair<int, int>> nodes; // block, node
        bool enabled;
    } cases[] = {
        {{}, false},
        {{{0, 0}}, false},                           // A partly
        {{{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}}, true}, // A whole
        {{{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {2, 3}}, false},
    };
    for (const auto& c : cases) {
        // Without this the nodes of one case would add to those of the next.
        qor::unselect_all(doc->master);
        for (auto [b, n] : c.nodes)
            qor::select_node(doc->master, b, n);
        EXPECT_EQ(enabled(ui::ID_EDIT_COPY), c.enabled) << c.nodes.size();
        EXPECT_EQ(enabled(ui::ID_EDIT_CUT), c.enabled) << c.nodes.size();
    }
    // Paste waits for a record.
    EXPECT_FALSE(enabled(ui::ID_EDIT_PASTE));
}

// Mended: the transfer file was one relative "Orvex.xyz" for every instance,
// in whatever folder was current.
TEST_F(Orvex_Clipboard, transfer_file_is_this_instances_own_in_a_private_folder) {
    // Has the transfer file's plain name and lies in what becomes the current folder, so a Copy
    // that wrote to a bare relative name would overwrite it.
    const std::string user_file = home / "Orvex.xyz";
    varnok_test::write_file(user_file, "the user's own");
    ASSERT_EQ(chdir(home.path().c_str()), 0);
    select({0});
    run(ui::ID_EDIT_COPY);
    const std::string folder = qor::settings_folder() + "transfer";
    const std::string path = path_of(record());
    // The process id in the name keeps two running instances from writing to the same file.
    EXPECT_EQ(path, folder + "/Orvex-" + std::to_string(getpid()) + ".xyz");
    struct stat st;
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    // The mask keeps the set-id and sticky bits beside the permissions, so the mode must be
    // exactly owner-only.
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(varnok_test::read_file(user_file), "the user's own");

    // Another current folder (as Save As leaves it) reads the same file.
    fs::create_directories(home / "elsewhere");
    ASSERT_EQ(chdir((home / "elsewhere").c_str()), 0);
    run(ui::ID_EDIT_PASTE);
    EXPECT_EQ(values_of(doc->master, 3), cp({0}));
}

// Mended: the clipboard was emptied before the file was written, and a write
// that failed left it open; Cut erased the blocks all the same.
TEST_F(Orvex_Clipboard, a_failed_write_keeps_the_clipboard_and_the_blocks) {
    // Made first because create_directories would otherwise create the missing parent itself, with
    // default permissions.
    ASSERT_TRUE(orvex::make_transfer_folder());
    fs::create_directories(orvex::transfer_file("Orvex")); // a folder where the file goes
    select({1});
    for (int id : {ui::ID_EDIT_COPY, ui::ID_EDIT_CUT}) {
        run(id);
        EXPECT_TRUE(closed()) << id;
        // The old text survives only if the file is written before the clipboard is emptied.
        EXPECT_EQ(clipboard_text(), "before") << id;
    }
    EXPECT_EQ(script.messages(), (std::vector<std::string>{"File error!", "File error!"}));
    EXPECT_EQ(doc->master.blocks_number(), 3);
    // Cut has to stop at the failed write, before it records an undo step or erases a block.
    EXPECT_FALSE(undo_available);
    EXPECT_FALSE(doc->is_modified());
}

TEST_F(Orvex_Clipboard, each_failing_clipboard_call_is_shown_and_leaves_it_closed) {
    select({0});
    run(ui::ID_EDIT_COPY);
    const auto good = record();
    using seam = clipboard_calls;
    // Each case replaces one call and leaves the others working, so the message must name the call
    // that failed. The Cut case also shows that the blocks stay when the clipboard refuses.
    struct {
        int command;
        void (*fail)(seam&);
        const char* message;
    } cases[] = {
        {ui::ID_EDIT_COPY, [](seam& s) { s.open = [](ui::window*) { return false; }; },
         "OpenClipboard Error"},
        {ui::ID_EDIT_COPY, [](seam& s) { s.empty = [] { return false; }; }, "EmptyClipboard Error"},
        {ui::ID_EDIT_COPY,
         [](seam& s) { s.set = [](unsigned, const std::vector<std::uint8_t>&) { return false; }; },
         "SetClipboardData Error"},
        {ui::ID_EDIT_CUT, [](seam& s) { s.empty = [] { return false; }; }, "EmptyClipboard Error"},
        {ui::ID_EDIT_PASTE, [](seam& s) { s.available = [](unsigned) { return false; }; },
         "IsClipboardFormatAvailable Error"},
        {ui::ID_EDIT_PASTE, [](seam& s) { s.open = [](ui::window*) { return false; }; },
         "OpenClipboard Error"},
        {ui::ID_EDIT_PASTE,
         [](seam& s) { s.get = [](unsigned, std::vector<std::uint8_t>&) { return false; }; },
         "GetClipboardData Error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // Renewed for each case, since a Copy that fails at SetClipboardData has already emptied
        // the clipboard.
        put_record(good);
        const size_t before = script.messages().size();
        c.fail(clipboard_seam());
        // Straight to the view: the update rule would keep a disabled command away.
        if (c.command == ui::ID_EDIT_COPY)
            view->OnEditCopy();
        else if (c.command == ui::ID_EDIT_CUT)
            view->OnEditCut();
        else
            view->OnEditPaste();
        // A default table restores the working calls before the next case replaces a different
        // one.
        clipboard_seam() = seam();
        const auto shown = script.messages();
        ASSERT_EQ(shown.size(), before + 1);
        EXPECT_EQ(shown.back(), c.message);
        EXPECT_TRUE(closed());
        EXPECT_EQ(doc->master.blocks_number(), 3);
    }
    // A Paste that failed must not remember its stamp, or the next attempt with the same record
    // would be taken for a repeat.
    EXPECT_TRUE(orvex::last_pasted_stamp().empty());
}

// Mended: Paste read whatever path a record held.
TEST_F(Orvex_Clipboard, records_that_no_copy_made_are_refused_before_any_file_is_read) {
    select({0});
    run(ui::ID_EDIT_COPY);
    const auto good = record();
    const std::string folder = orvex::transfer_folder();
    // Readable grids wherever a hostile record points.
    const std::string outside = home / "Orvex-1.xyz", dat = folder + "Orvex-1.dat";
    // Real grids, so that a refusal cannot be put down to a missing file; if one were loaded, the
    // block count would rise above 3.
    orvex_test::write_grid(outside, {50});
    orvex_test::write_grid(dat, {50});
    auto with_path = [&](const std::string& p) {
        // Keeps the good stamp, so the path alone can be the reason for a refusal. The zero fill
        // ends the path, which has to be shorter than 256 bytes.
        std::vector<std::uint8_t> r(good.begin(), good.begin() + 256);
        r.resize(512, 0);
        std::copy(p.begin(), p.end(), r.begin() + 256);
        return r;
    };
    auto no_zero = good;
    // Starts at the stamp's own zero, index 17, and runs to the end of its half, so no zero is
    // left there.
    std::fill(no_zero.begin() + 17, no_zero.begin() + 256, 'x');
    auto path_no_zero = good;
    std::fill(path_no_zero.begin() + 256, path_no_zero.end(), 'x');
    // One byte short, and below one byte too many: the contents are otherwise good, so the size
    // alone has to be refused.
    const std::vector<std::uint8_t> short_one(good.begin(), good.end() - 1);
    auto long_one = good;
    long_one.push_back(0);
    struct {
        const char* what;
        std::vector<std::uint8_t> record;
    } cases[] = {
        {"stamp without its zero", no_zero},
        {"path without its zero", path_no_zero},
        {"511 bytes", short_one},
        {"513 bytes", long_one},
        {".dat path", with_path(dat)},
        {"system file", with_path("/etc/passwd")},
        {"outside the folder", with_path(outside)},
        {"up and out", with_path(folder + "../Orvex-1.xyz")},
        {"relative", with_path("Orvex-1.xyz")},
    };
    varnok_test::log_capture log;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = script.messages().size();
        put_record(c.record);
        run(ui::ID_EDIT_PASTE);
        ASSERT_EQ(script.messages().size(), before + 1);
        // A refused record shows the same message as a clipboard read that fails; the log is where
        // the two can be told apart.
        EXPECT_EQ(script.messages().back(), "GetClipboardData Error");
        EXPECT_TRUE(closed());
        EXPECT_EQ(doc->master.blocks_number(), 3);
        EXPECT_TRUE(orvex::last_pasted_stamp().empty());
    }
    EXPECT_TRUE(log.contains("Paste refused"));
    EXPECT_FALSE(doc->is_modified());
}

} // namespace
