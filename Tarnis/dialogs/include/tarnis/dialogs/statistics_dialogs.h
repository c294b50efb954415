#pragma once

// The dialogs of the image summary statistics: the choice of how thorough the
// statistics are, and the report of an image_stats record.
#include "tarnis/dialogs/operation_dialog.h"
#include "tarnis/dialogs/report_dialog.h"

#include "algorithms/core/image_stats.h"

struct statstart_statics {
    int advanced = 0; // 0 quick, 1 full, 2 without trend
};

// "Statistics Summary Conditions": the mode, kept by its radio buttons only.
class CStatStart : public tarnis::operation_dialog, public tarnis::remembered<statstart_statics> {
  public:
    explicit CStatStart(ui::window *parent = nullptr);

  protected:
    std::vector<tarnis::field> fields() override;
};

// "Image Summary Statistics": the lines of the record's groups, chosen by the
// mode kept in the record's last field, and "Save Summary".
class Stat : public tarnis::report_dialog {
  public:
    explicit Stat(ui::window *parent = nullptr);

    image_stats stats; // the operation copies its record here before showing it

  protected:
    void report(tarnis::report_lines &out) const override;
};
