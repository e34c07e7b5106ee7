#include "platform/platform.h"
#include "platform/fakes.h"

// The interfaces are header-only; this unit makes sure they compile on their own.
