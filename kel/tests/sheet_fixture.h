#pragma once

// The project sheet's tests: the one sheet of the library over a clean project,
// driven through the headless script; the sheet is closed after each test.
#include "kel/kel_data_sheet.h"
#include "project_fixture.h"
#include "varnok_test/ui_script.h"

#include "ui/dialog.h"

#include <gtest/gtest.h>
#include <string>

namespace sheet_fixture {

class sheet_test : public project_fixture::project_test {
protected:
    void TearDown() override {
        if (sheet().created())
            sheet().destroy_window();
        project_test::TearDown();
    }
    static dlgKelDataSheet& sheet() { return kel_data_sheet(); }
    // The page shown: controls are driven there.
    static ui::dialog& active() { return *sheet().get_active_page(); }
    static std::string text(int id) { return active().get_item_text(id); }

    varnok_test::ui_script script;
};

} // namespace sheet_fixture
