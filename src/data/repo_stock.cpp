#include "data/repo.h"
