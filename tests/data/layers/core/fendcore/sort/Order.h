#pragma once
// Sideways: sort and search share a row.
#include "fendcore/search/Find.h"
