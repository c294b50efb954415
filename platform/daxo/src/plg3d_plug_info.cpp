/*
 * Defines the constructor and destructor of plg3dPlugInfo with default behaviour.
 */
#include "daxo/plg3d_plug_info.h"

plg3dPlugInfo::plg3dPlugInfo() = default;
plg3dPlugInfo::~plg3dPlugInfo() = default;
