// jpeglib.h uses size_t and FILE without declaring them: include it through this header.
#pragma once

#include <cstddef>
#include <cstdio>

// Only after the two above.
#include <jpeglib.h>
