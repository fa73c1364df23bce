#pragma once
// The privilege checks live in common/ so that the subsystems below the
// application core can ask them too.
#include "common/Privileges.h"
