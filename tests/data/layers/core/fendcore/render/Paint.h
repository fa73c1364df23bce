#pragma once
// Down the rows.
#include "fendcore/model/Doc.h"
