#pragma once
// Its own subfolder and a lower row.
#include "fendcore/search/Find.h"
#include "fendcore/base/Up.h"
