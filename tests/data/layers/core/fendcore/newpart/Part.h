#pragma once
// A subfolder without a row.
