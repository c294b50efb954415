#pragma once

#include "daxo/export.h"

#include <string>

namespace qor {

// The settings folder: $VARNOK_HOME, else ${XDG_CONFIG_HOME:-$HOME/.config}/Varnok;
// ends with '/'. Holds settings.ini and log.txt.
DAXO_API std::string settings_folder();

// Text settings per section and key. Names compare without regard to case;
// values come back byte for byte. An absent key returns the default unchanged.
DAXO_API std::string reg_get_string(const std::string& section, const std::string& key,
                                    const std::string& default_value);
// Stores the value for this and later runs. A failure leaves the file as it was
// and writes a log entry; nothing is returned.
DAXO_API void reg_set_string(const std::string& section, const std::string& key,
                             const std::string& value);

// While one lives on a thread, reg_set_string there keeps its changes in
// memory (reg_get_string on that thread answers from them), and the
// outermost batch's end stores them all under one lock and one replacement
// of the file: the file ends as the same calls one by one would leave it.
class DAXO_API settings_batch {
public:
    settings_batch();
    ~settings_batch();
    settings_batch(const settings_batch&) = delete;
    settings_batch& operator=(const settings_batch&) = delete;

private:
    bool outermost_;
};

} // namespace qor
