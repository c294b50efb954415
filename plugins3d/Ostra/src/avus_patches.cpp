/*
 * Collects from an AVUS boundary condition file the patch numbers of the groups whose type equals
 * a wanted one, ignoring case. line_cursor holds the whole text and a position, and the file is
 * walked twice past a header of four lines: count_groups first finds how many groups are whole,
 * then read_avus_patches rewinds and picks up numbers, name and type. skip_bc_parameters serves
 * both passes, so they agree on how many lines each type takes. A file that fails the count adds
 * nothing to the caller's list.
 */
#include "ostra/avus_patches.h"

#include "api/generic_error.h"
#include "api/string_utils.h"
#include "ostra/avus_io.h"

#include <cctype>
#include <climits>
#include <string_view>

namespace {

constexpr std::size_t part_name_length = 79;

// The file as lines, CR LF and LF alike, trailing blank lines dropped.
class line_cursor {
  public:
    explicit line_cursor(std::string text) : text_(std::move(text)) {
        std::string plain;
        plain.reserve(text_.size());
        for (std::size_t i = 0; i < text_.size(); ++i)
            if (!(text_[i] == '\r' && i + 1 < text_.size() && text_[i + 1] == '\n'))
                plain += text_[i];
        std::size_t end = plain.size();
        // Back over blank lines at the end, keeping the last line feed of text.
        std::size_t keep = end;
        // With a, LF, b, two spaces, LF, LF, keep stops just after b and the cut falls behind the
        // next LF, so the last line keeps its own spaces. Where no LF follows the text, nothing is
        // cut.
        while (keep > 0 && std::isspace(static_cast<unsigned char>(plain[keep - 1])))
            --keep;
        if (keep < end) {
            const std::size_t lf = plain.find('\n', keep);
            plain.resize(lf == std::string::npos ? end : lf + 1);
        }
        text_ = std::move(plain);
    }

    void rewind() { at_ = 0; }
    bool line(std::string &out) {
        if (at_ >= text_.size())
            return false;
        const std::size_t lf = text_.find('\n', at_);
        const std::size_t end = lf == std::string::npos ? text_.size() : lf;
        out.assign(text_, at_, end - at_);
        // Stepping over a final LF puts at_ at the end of the text, so the next call returns false
        // instead of giving an extra empty line. count_groups depends on this to see where the
        // groups end.
        at_ = end == text_.size() ? end : end + 1;
        return true;
    }
    bool lines(int n) {
        std::string ignored;
        for (int i = 0; i < n; ++i)
            if (!line(ignored))
                return false;
        return true;
    }
    // Integers one after another across white space, up to the first item
    // that is not one.
    void integers(std::vector<std::int32_t> &out) {
        ostra::text_reader in(text_, at_);
        std::int32_t v;
        while (in.integer(v))
            out.push_back(v);
        at_ = in.position();
    }

  private:
    std::string text_;
    std::size_t at_ = 0;
};

char lower_at(const std::string &s, std::size_t i) {
    // A line too short for the index gives NUL, which equals none of the letters tested, so an
    // empty type ends up as unknown.
    return i < s.size() ? char(std::tolower(static_cast<unsigned char>(s[i]))) : '\0';
}

bool incomplete() {
    ostra::report("AVUS bc file incomplete!\n");
    return false;
}

// Reads the group's parameter lines; false after its line when the type is
// unknown or the file ends first.
bool skip_bc_parameters(line_cursor &in, const std::string &type) {
    const char first = lower_at(type, 0);
    const char third = lower_at(type, 2);
    int more = 0;
    if (first == 'f' || first == 'p') {
        more = 4;
    } else if (first == 'r') {
        more = 5;
    } else if (first == 'u') {
        std::string l;
        if (!in.line(l))
            return incomplete();
        // The line just read is the first of the parameters and settles the rest: four in all when
        // it starts with s, otherwise two.
        more = lower_at(l, 0) == 's' ? 3 : 1;
    } else if (first == 's' && third == 'l') {
        std::string l;
        if (!in.line(l))
            return incomplete();
        more = lower_at(l, 0) == 'i' || lower_at(l, 0) == 'g' ? 4 : 2;
    } else if (first == 's' && third == 'n') {
        std::string l1, l;
        // Two of these lines matter, the first and the fourth. With n on the fourth or b on the
        // first the group has five parameter lines, otherwise seven.
        if (!in.line(l1) || !in.lines(2) || !in.line(l))
            return incomplete();
        more = lower_at(l, 0) == 'n' || lower_at(l1, 0) == 'b' ? 1 : 3;
    } else if (first == 's' && third == 'u') {
        more = 5;
    } else {
        ostra::report("Unknown bc type %s!\n", type.c_str());
        return false;
    }
    return in.lines(more) ? true : incomplete();
}

int count_groups(line_cursor &in) {
    std::string line, name, type;
    if (!in.line(line))
        return 0;
    int groups = 0;
    for (;;) {
        if (!in.line(name) || !in.line(type))
            return incomplete(), 0;
        if (!skip_bc_parameters(in, type))
            return 0;
        ++groups;
        // This line would hold the next group's numbers. Running out here, directly after a whole
        // group, is the normal end; running out anywhere else makes the count 0.
        if (!in.line(line))
            return groups;
    }
}

} // namespace

void read_avus_patches(const std::string &path, std::vector<avus_patch> &patches,
                       const std::string &wanted_type) {
    std::string bytes;
    if (!ostra::load_file(path, bytes))
        qor::raise<qor::FileError>("avus_patches", 18);
    line_cursor in(std::move(bytes));
    if (!in.lines(4)) {
        incomplete();
        return;
    }
    const int groups = count_groups(in);
    in.rewind();
    in.lines(4);
    const std::string wanted = to_lower(wanted_type);
    std::vector<avus_patch> found;
    std::vector<std::int32_t> numbers;
    std::string name, type;
    for (int g = 1; g <= groups; ++g) {
        numbers.clear();
        in.integers(numbers);
        // Only a message: the vector holds the numbers beyond 25 as well, and they are used like
        // the others.
        if (numbers.size() > 25)
            ostra::report("AVUS reader: need to increase bc array size in PART!\n");
        std::string line = "Part " + std::to_string(g) + ": nbc = " +
                           std::to_string(numbers.size()) + ", bc[] =";
        for (auto &n : numbers) {
            // Patch numbers are stored without sign, so -7 becomes 7. INT32_MIN has no positive
            // counterpart and negating it would overflow, hence INT32_MAX.
            n = n == INT32_MIN ? INT32_MAX : (n < 0 ? -n : n);
            line += " " + std::to_string(n);
        }
        ostra::report("%s\n", line.c_str());
        in.line(name);
        const std::size_t start = name.find_first_not_of(" \t\n\v\f\r");
        name = start == std::string::npos ? std::string() : name.substr(start, part_name_length);
        in.line(type);
        if (to_lower(type) == wanted)
            for (std::int32_t n : numbers)
                found.push_back({n, name, type});
        if (!skip_bc_parameters(in, type))
            break;
    }
    // Appended after what the caller already has, which is left as it was.
    patches.insert(patches.end(), found.begin(), found.end());
}
