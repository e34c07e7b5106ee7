#include "core/i18n.h"

// to be written
