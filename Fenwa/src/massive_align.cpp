// The list driver behind "Fenwa Massive" and the reader of its list file.
#include "fenwa/drivers.h"
#include "fenwa/list_file.h"

#include "algorithms/core/progress.h"
#include "api/generic_error.h"
#include "api/log.h"
#include "api/path_utils.h"
#include "daxo/image_io.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>

namespace fenwa {

namespace {

// Far beyond any list of image paths; a larger file is not a list.
constexpr std::streamoff max_list_bytes = 16 << 20;

[[noreturn]] void file_error(int line) {
    qor::raise<qor::FileError>("Fenwa", line);
}

// Unlike std::isspace this accepts negative char values and ignores the locale, so the bytes of
// non-ASCII paths stay within their word.
bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Never returns null: a failed read raises, so callers use the result unchecked.
qor::image *read_into(qor::imagesList &list, const std::string &path, const char *name, int line) {
    qor::image *im = read_image(list, path, "", name, qor::qorRect{}, true);
    if (!im)
        file_error(line);
    return im;
}

// The record points into the scratch list only while the run lasts.
struct forget_images {
    fenwa_params &p;
    ~forget_images() { p.reference = p.distorted = nullptr; }
};

} // namespace

// Any run of blanks separates words and there is no quoting, so a path containing a space comes
// out as two words. Leading and trailing blanks, such as a final line break, add no empty word.
std::vector<std::string> split_list_words(const std::string &text) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && is_blank(text[i]))
            ++i;
        const std::size_t start = i;
        while (i < text.size() && !is_blank(text[i]))
            ++i;
        if (i > start)
            words.push_back(text.substr(start, i - start));
    }
    return words;
}

std::vector<std::string> read_list_words(const std::string &path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        file_error(369);
    // Opening at the end makes the position the file size; a failed query gives -1, caught below.
    const std::streamoff size = in.tellg();
    if (size < 0 || size > max_list_bytes)
        file_error(369);
    in.seekg(0);
    std::string text(static_cast<std::size_t>(size), '\0');
    if (size > 0 && !in.read(text.data(), size))
        file_error(369);
    // A zero byte marks binary data or UTF-16 text, neither of which can be split into paths here.
    if (text.find('\0') != std::string::npos)
        file_error(369);
    std::vector<std::string> words = split_list_words(text);
    for (std::string &w : words)
        w = full_file_path(w, path);
    return words;
}

// The images are read into a scratch list that records nothing, so the
// user's list gains only the mean and keeps its own images of any name.
void fenwa_massive_align(fenwa_params &p, fenwa_result &r, qor::imagesList &list) {
    normalise_fenwa_params(p);
    get_log().set_level(4).write("Massive Fenwa:");
    const auto start = std::chrono::steady_clock::now();
    const std::vector<std::string> words = read_list_words(p.fileList);
    if (words.empty())
        file_error(371);
    qor::imagesList scratch(false);
    // Declared after scratch and so destroyed before it, also when an exception is thrown: the
    // pointers are cleared while the images still exist.
    forget_images forget{p};
    p.reference = read_into(scratch, words[0], "Fenwa_Reference", 373);
    get_log().set_level(5).write("got:").write(words[0]).write(" as a reference");
    // The reference is the first term of the mean. Background and flat are applied to this copy,
    // in that order, so the engine still receives the reference as it was read.
    qor::image mean(*p.reference);
    if (p.background)
        mean.subtract_image(*p.background);
    if (p.flat)
        mean.divide_image(*p.flat);
    int n = 1;
    algo::library_progress bar(algo::filter_bar_box);
    for (std::size_t i = 1; i < words.size(); ++i) {
        p.distorted = read_into(scratch, words[i], "tmp_Fenwa", 389);
        get_log().set_level(5).write("processing:").write(words[i]);
        run_alignment_engine(p, r);
        // The sum has to be taken before release, which gives up the result. Dropping the
        // distorted image as well keeps one input besides the reference in the scratch list,
        // however long the list.
        mean.add_image(*r.image);
        r.release();
        scratch.remove(p.distorted, false);
        p.distorted = nullptr;
        ++n;
        bar.set_done(std::int64_t(i), std::int64_t(words.size() - 1));
    }
    // n includes the reference: three words give two aligned images, and the sum is divided by 3.
    if (n > 1)
        mean.divide_constant(float(n));
    write_image(mean, p.outputFile, "", true);
    // The user's list receives the mean as read back from disk, so the file must be written first,
    // and a failed read raises here.
    read_into(list, p.outputFile, "Fenwa Averaged", 373);
    list.select_last();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    get_log().set_level(5).write("Fenwa Massive done, ").write(n).write(" images processed");
    get_log()
        .set_level(4)
        .write("Processing time:")
        .write(seconds)
        .write(" sec. , ")
        .write(seconds / n)
        .write(" sec. per image");
}

} // namespace fenwa
