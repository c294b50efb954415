/*
 * Builds an HTML page with one link per help file and writes it to disk. The page is put together
 * in memory, with names escaped, and then handed over in a single call. The caller gets no result:
 * a failed write shows up only in the log.
 */
#include "command_table.h"

#include "api/log.h"
#include "api/replacement_file.h"
#include "api/xml_escape.h"

#include <cerrno>
#include <cstring>

namespace {

// "dir/filters.chm" -> "filters".
std::string stem_of(const std::string& file) {
    // Without a separator, npos + 1 wraps to 0 and the whole string is kept.
    std::string name = file.substr(file.find_last_of("/\\") + 1);
    size_t dot = name.rfind('.');
    // A leading dot starts no extension: ".chm" stays whole, while "a.b.chm" gives "a.b".
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

} // namespace

namespace daxo {

void write_help_collection(const std::string& file_name, const std::vector<std::string>& files) {
    const std::string path =
        file_name.find('/') == std::string::npos ? qor::program_folder() + file_name : file_name;
    const std::string title = xml_escaped(stem_of(path));
    std::string page = "<!DOCTYPE html>\n<html>\n<head><meta charset=\"utf-8\"><title>" + title +
                       "</title></head>\n<body>\n<h1>" + title + "</h1>\n<ul>\n";
    for (const std::string& file : files)
        page += "<li><a href=\"help/" + xml_escaped(stem_of(file)) + "/default.html\">" +
                xml_escaped(file) + "</a></li>\n";
    page += "</ul>\n</body>\n</html>\n";

    // Several programs of one folder may start together: the file is replaced whole.
    errno = 0;
    if (!replace_file_contents(path, page)) {
        // Saved before the log calls can change errno.
        int error = errno;
        get_log()
            .set_level(2)
            .write("Help collection ")
            .write(path)
            .write(" not written: ")
            .write(std::strerror(error ? error : EIO));
    }
}

} // namespace daxo
