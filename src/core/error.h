// The core's one failure, Error, is part of the library's public face: it is
// defined with the public header.
#pragma once

#include "kelvane/error.h"
