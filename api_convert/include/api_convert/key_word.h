#pragma once

// The keyword scanner of the SLP and Medusa readers. A file is loaded whole
// into one text whose line ends and tabs are blanks, and keywords are found by
// plain search, each keyword a word with one blank on either side. A keyword
// table is an array whose entry 0 is the count (" 7 ") and whose entries 1 to
// count are the keywords (" solid "). The scanner keeps no position: the
// reader walks the text, a keyword's position being that of its trailing
// blank. Nothing here throws, logs or shows anything: failures are the result.
#include <span>
#include <string>
#include <string_view>

class key_word {
  public:
    // The count the last get_keyword or find_keyword read from entry 0.
    int count = 0;

    key_word() = default;
    virtual ~key_word() = default;

    // Entry k; false when k is not between 1 and the count.
    bool get_keyword(std::span<const std::string> table, int k, std::string &keyword);
    // The position of the last character of the first whole entry k in the
    // text, up to its first NUL; false (position npos when searched) when k is
    // out of range or the keyword does not occur.
    bool find_keyword(std::string_view text, std::span<const std::string> table, int k,
                      std::size_t &position);
    bool find_keyword(const std::string &text, std::span<const std::string> table, int k,
                      std::size_t &position) {
        return find_keyword(std::string_view(text), table, k, position);
    }
    bool find_keyword(const char *text, std::span<const std::string> table, int k,
                      std::size_t &position) {
        return find_keyword(std::string_view(text), table, k, position);
    }
    // The text from the found keyword's position to the end; emptied first.
    bool text_after(const std::string &text, std::span<const std::string> table, int k,
                    std::string &after);
    // The number of leading words that begin with a double quote; false when
    // no other word follows them.
    bool count_quoted_words(const std::string &text, int &n);
    // The prefix and the text between the double quotes of the first word;
    // false when it has no opening quote, and when the quote does not close
    // within the word (the word's rest is copied then).
    bool read_quoted_word(const std::string &text, std::string &word, const std::string &prefix);
    // The first n words read as quoted words into names (those that give an
    // empty text leave their entry); false for n < 1, fewer entries than n or
    // at the first word that fails.
    bool read_quoted_names(const std::string &text, std::span<std::string> names, int n,
                           const std::string &prefix);
    // Two blanks, then the file as text (CR LF one line end) padded with
    // blanks to its length in bytes.
    bool load_text(const std::string &path, std::string &text);

  private:
    bool read_count(std::span<const std::string> table, int k);
};

// A reader's current text: the scan text from a position on, which each
// keyword found moves. What a reader reads after a keyword (from rest())
// does not move it.
class scan_walk {
  public:
    explicit scan_walk(const std::string &text) : text_(text) {}
    std::string_view rest() const { return std::string_view(text_).substr(at_); }
    // Keyword k of the table in the current text, which then begins at the
    // keyword's last blank; false, nothing moved, when it is absent.
    bool to_keyword(key_word &scanner, std::span<const std::string> table, int k) {
        std::size_t found;
        if (!scanner.find_keyword(rest(), table, k, found))
            return false;
        at_ += found;
        return true;
    }

  private:
    const std::string &text_;
    std::size_t at_ = 0;
};

// What the keyword readers show for content they cannot read.
inline std::string illegal_data_text(const std::string &path, int block, long long face) {
    return path + "\n\nILLEGAL DATA !\nBlock=" + std::to_string(block) +
           " Face=" + std::to_string(face);
}

// Every occurrence of from replaced by to, the search going on after each
// replacement; an empty from changes nothing.
void replace_all(std::string &text, const std::string &from, const std::string &to);

// The text of a file for the keyword readers: false when it cannot be read or
// its first word is not first_word (exactly). Otherwise two blanks, then the
// file as text with CR LF one line end, tabs, line ends, carriage returns and
// bytes 0xFF as blanks, padded with blanks to the file's length in bytes; a NUL
// byte ends it.
bool load_scan_text(const std::string &path, const std::string &first_word, std::string &text);
