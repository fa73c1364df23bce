#pragma once
// Any row of the core from a higher layer.
#include "fendcore/render/Paint.h"
