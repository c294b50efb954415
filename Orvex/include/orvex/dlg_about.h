#pragma once

// The field viewer's About box (dialog 160): its icon drawn big, the version
// texts, memory, disk and processor.
#include "orvex/about_box.h"

#include <string>

// The version texts of the running program.
struct file_version_info {
    std::string company;
    std::string description;
    std::string file_version;
    std::string internal_name;
    std::string legal_notice;
    std::string original_name;
    std::string product_name;
    std::string product_version;

    void read();
};

class dlgAbout : public about_box {
public:
    static constexpr int IDC_ICON = 1001;
    static constexpr int IDC_PHYSICAL_MEMORY = 1003;
    static constexpr int IDC_AVAILABLE_MEMORY = 1004;
    static constexpr int IDC_FREE_DISK = 1005;
    static constexpr int IDC_PRODUCT = 1006;
    static constexpr int IDC_VERSION = 1007;
    static constexpr int IDC_LEGAL = 1008;
    static constexpr int IDC_COMPANY = 1009;
    static constexpr int IDC_CPU = 1015;

    explicit dlgAbout(int icon_id, ui::window* parent = nullptr);

    file_version_info version;
};
