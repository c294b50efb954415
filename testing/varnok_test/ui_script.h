#pragma once

// The headless script of the window framework for one test (tests linking ui):
// starts the headless backend, turns the script's failures into test failures,
// and fails the test when entries are left unused at the end.
#include "ui/framework.h"
#include "ui/script.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace varnok_test {

class ui_script {
  public:
    ui_script() {
        ui::start(ui::backend_kind::headless);
        ui::script &s = ui::headless_script();
        s.clear();
        s.clear_shown();
        s.set_failure_handler(
            [](const std::string &text) { ADD_FAILURE() << "UI script: " << text; });
    }
    ~ui_script() {
        ui::script &s = ui::headless_script();
        for (const auto &name : s.remaining_names())
            ADD_FAILURE() << "UI script: entry not used: " << name;
        s.clear();
        s.set_failure_handler(nullptr);
    }
    ui_script(const ui_script &) = delete;
    ui_script &operator=(const ui_script &) = delete;

    ui::script *operator->() { return &ui::headless_script(); }
    ui::script &operator*() { return ui::headless_script(); }
    const std::vector<ui::shown_record> &shown() { return ui::headless_script().shown(); }
    // The texts of the message boxes shown so far.
    std::vector<std::string> messages() {
        std::vector<std::string> out;
        for (const ui::shown_record &r : shown())
            if (r.kind == ui::shown_kind::message)
                out.push_back(r.text);
        return out;
    }
};

} // namespace varnok_test
