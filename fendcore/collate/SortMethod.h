#pragma once
// tcSortMethod and the sort plug-in classes (declared together in Sort.h).
#include "fendcore/collate/Sort.h"
