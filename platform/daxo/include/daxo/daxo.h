#pragma once

#include "api/log.h"
#include "daxo/field_data.h"
#include "daxo/image_io.h"
#include "daxo/images.h"
#include "daxo/format_managers.h"
#include "daxo/messages.h"
#include "daxo/plugins.h"
#include "daxo/settings.h"
#include "daxo/xml_platform.h"
