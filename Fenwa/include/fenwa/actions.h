#pragma once

// The five operations of the plug-in's menu and their enable tests. The two
// alignments ask for their parameters in their window, each keeping one record
// for the life of the loaded plug-in; the three revisions move the current
// image's markers.
#include "api/images_list.h"
#include "fenwa/fenwa_params.h"

#include <functional>

namespace fenwa {

bool has_two_images(const qor::imagesList &list);
bool has_image(const qor::imagesList &list);

void fenwa_action(qor::imagesList &list);
void fenwa_massive_action(qor::imagesList &list);
void revise_cross_markers_action(qor::imagesList &list);
void revise_pit_markers_action(qor::imagesList &list);
void revise_bump_markers_action(qor::imagesList &list);

// The two alignment operations around another driver (tests): the window, the
// checkpoint, the wait cursor and the error message as the operation has them.
using alignment_driver = std::function<void(fenwa_params &, fenwa_result &, qor::imagesList &)>;
void run_fenwa_action(qor::imagesList &list, const alignment_driver &driver);
void run_fenwa_massive_action(qor::imagesList &list, const alignment_driver &driver);

} // namespace fenwa
