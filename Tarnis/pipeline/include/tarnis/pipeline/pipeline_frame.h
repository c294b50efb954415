#pragma once

// What the paint conversion pipeline's commands share: the names of the
// project's images, the paint mode detection, the output cards, the list flag
// of the project images and the enable tests of the Z Eveveva records. Every
// image is found by the name of its data store, exactly.
#include "tarnis/pipeline/pipeline_state.h"

#include "api/images_list.h"

#include <array>
#include <initializer_list>
#include <string>

namespace tarnis {

// Source images: through the sensitive and the reference paint, wind off and on.
inline constexpr char wind_off_sens[] = "wind_off_sens";
inline constexpr char wind_on_sens[] = "wind_on_sens";
inline constexpr char wind_off_refe[] = "wind_off_refe";
inline constexpr char wind_on_refe[] = "wind_on_refe";
// Dark frames and flat fields.
inline constexpr char wind_off_dark_sens[] = "wind_off_dark_sens";
inline constexpr char wind_on_dark_sens[] = "wind_on_dark_sens";
inline constexpr char wind_off_dark_refe[] = "wind_off_dark_refe";
inline constexpr char wind_on_dark_refe[] = "wind_on_dark_refe";
inline constexpr char flat_sens[] = "flat_sens";
inline constexpr char flat_refe[] = "flat_refe";
// The output cards, in the order of pipeline_state::OutputCards.
inline constexpr std::array<const char *, 5> output_card_names = {"Irefe_Isens", "Pressure",
                                                                  "P_Pstat", "Cp", "T"};

// The image whose data store has the name; null when none. Images without a
// data store are passed over, so a menu update never throws.
qor::image *project_image(const qor::imagesList &list, const char *name);
// Every name is found, looked up in the order given up to the first absent one.
bool images_present(const qor::imagesList &list, std::initializer_list<const char *> names);

} // namespace tarnis

// "double" when the four source images are present; with only the two
// sensitive ones, "single" or "Tsingle" as CPTselect's m_type says when the
// dialog closes, or as it is stored when ask is false and the dialog is not
// shown (anything else: a message and ""). With a sensitive image absent the
// project is closed, the list emptied, the project made available and the
// result is "", with a log entry naming what is absent.
std::string bconvert_detect_paint_mode(qor::imagesList &list, bool ask = true);

// An output card of the paint mode is in the list: "Irefe_Isens", "Pressure",
// "P_Pstat" or "Cp" for "double" and "single", "Irefe_Isens" or "T" for
// "Tsingle"; false for any other mode. The two names are one test.
bool output_cards_exist(const qor::imagesList &list);
bool output_cards_present(const qor::imagesList &list);
// Removes every output card present, in card order, each with an undo record
// while the list records.
void remove_output_cards(qor::imagesList &list);
// The list flag (qor::image::listed) of each source image and output card present.
void set_project_images_flag(qor::imagesList &list, bool value);

// Enable tests of the Z Eveveva records. Those that depend on the paint mode
// are false unless it is "double", "single" or "Tsingle".
bool source_images_present(const qor::imagesList &list);
bool sources_with_markers(const qor::imagesList &list);
bool dark_images_present(const qor::imagesList &list);
bool flat_images_present(const qor::imagesList &list); // whatever the mode
bool single_paint_images_present(const qor::imagesList &list);
bool wind_off_sens_has_markers(const qor::imagesList &list); // whatever the mode
// output_cards_present and the resection data complete (project_grid.h).
bool output_cards_resectable(const qor::imagesList &list);
