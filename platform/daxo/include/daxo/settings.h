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

} // namespace qor
