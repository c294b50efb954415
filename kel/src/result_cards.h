#pragma once

// The result cards in their order, with their file fields: the project file,
// its XML form and the project's images name them alike.
#include "kel/project_record.h"

#include <string>

namespace kel_detail {

struct result_card {
    const char* name;
    std::string qor::kelStr::*file;
    std::string qor::kelStr::*roi;
    std::string qor::kelStr::*mark;
};

inline constexpr result_card result_cards[] = {
    {"Irefe_Isens", &qor::kelStr::Irefe_Isens_file, &qor::kelStr::Irefe_Isens_ROI_file,
     &qor::kelStr::Irefe_Isens_mark_file},
    {"Pressure", &qor::kelStr::Pressure_file, &qor::kelStr::Pressure_ROI_file,
     &qor::kelStr::Pressure_mark_file},
    {"P_Pstat", &qor::kelStr::P_Pstat_file, &qor::kelStr::P_Pstat_ROI_file,
     &qor::kelStr::P_Pstat_mark_file},
    {"Cp", &qor::kelStr::Cp_file, &qor::kelStr::Cp_ROI_file, &qor::kelStr::Cp_mark_file},
    {"Irefe_IT", &qor::kelStr::Irefe_IT_file, &qor::kelStr::Irefe_IT_ROI_file,
     &qor::kelStr::Irefe_IT_mark_file},
    {"T", &qor::kelStr::T_file, &qor::kelStr::T_ROI_file, &qor::kelStr::T_mark_file},
};

} // namespace kel_detail
