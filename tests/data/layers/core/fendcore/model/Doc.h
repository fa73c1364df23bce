#pragma once
// Up the rows: the model includes rendering.
#include "fendcore/render/Paint.h"
