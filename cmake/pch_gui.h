#pragma once
#include "pch_base.h"
#include <wx/wx.h>
