// File dialog of the fltk backend.
#include "ui/common_dialogs.h"

#include "backend.h"
#include "fltk_internal.h"

#include <FL/Fl.H>
#include <FL/Fl_File_Chooser.H>

#include <filesystem>

namespace ui::fltk_detail {

detail::file_answer choose_files(const detail::file_request &r) {
    std::string filter;
    if (r.filters)
        for (const auto &f : *r.filters) {
            std::string label = f.label;
            for (char &c : label)
                if (c == '(' || c == ')' || c == '\t')
                    c = c == '(' ? '[' : c == ')' ? ']' : ' ';
            std::string pattern;
            if (f.patterns.size() == 1) {
                pattern = f.patterns[0];
            } else {
                pattern = "{";
                for (size_t i = 0; i < f.patterns.size(); ++i)
                    pattern += (i ? "," : "") + f.patterns[i];
                pattern += "}";
            }
            if (!filter.empty())
                filter += "\t";
            filter += label + " (" + pattern + ")";
        }
    int type = r.open ? (r.multi ? Fl_File_Chooser::MULTI : Fl_File_Chooser::SINGLE)
                      : Fl_File_Chooser::CREATE;
    std::string start = r.dir;
    if (!r.name.empty() && r.name[0] != '*')
        start = (std::filesystem::path(r.dir) / r.name).string();
    Fl_File_Chooser chooser(start.c_str(), filter.empty() ? "*" : filter.c_str(), type,
                            r.title.c_str());
    if (r.filters && r.filter_index >= 1 && r.filter_index <= int(r.filters->size()))
        chooser.filter_value(r.filter_index - 1);
    chooser.show();
    while (chooser.shown())
        Fl::wait();
    detail::file_answer a;
    if (!chooser.value())
        return a;
    a.ok = true;
    for (int i = 1; i <= chooser.count(); ++i)
        if (const char *v = chooser.value(i))
            a.names.emplace_back(v);
    a.filter_index = chooser.filter_value() + 1;
    return a;
}

} // namespace ui::fltk_detail
