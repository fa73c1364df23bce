#pragma once
// Out of the core, upwards.
#include "common/Uses.h"
