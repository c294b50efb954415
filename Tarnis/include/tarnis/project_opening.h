#pragma once

// Opening a project and converting a list of projects.
#include "api/images_list.h"

void bconvert_open_project(qor::imagesList& list);
void bconvert_convert_list(qor::imagesList& list);
