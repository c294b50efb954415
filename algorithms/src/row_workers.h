#pragma once
// The row workers are shared with the libraries that link this part.
#include "algorithms/row_workers.h"
