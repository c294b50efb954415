#pragma once

// Dialogs under test: an empty settings store of the test's own and the
// headless script.
#include "daxo/settings.h"
#include "varnok_test/settings_lines.h"
#include "varnok_test/temp_folder.h"
#include "varnok_test/ui_script.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace ruzure_test {

class dialog_test : public testing::Test {
  protected:
    varnok_test::temp_folder home;
    varnok_test::env_guard settings{"VARNOK_HOME", home.path().c_str()};
    varnok_test::ui_script script;

    // The stored text, "absent" when there is none.
    static std::string stored(const std::string &section, const std::string &key) {
        return qor::reg_get_string(section, key, "absent");
    }
    bool nothing_stored() const { return !std::filesystem::exists(home / "settings.ini"); }
    void forget_settings() { std::filesystem::remove(home / "settings.ini"); }
    // The section's "key=value" lines, in the order the settings file holds them.
    std::vector<std::string> stored_lines(const std::string &section) const {
        return varnok_test::section_lines(varnok_test::read_file(home / "settings.ini"), section);
    }
};

} // namespace ruzure_test
