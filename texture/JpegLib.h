// jpeglib.h uses size_t and FILE without declaring them: include it through this header.
#pragma once

#include <jpeglib.h>

#include <cstddef>
#include <cstdio>
