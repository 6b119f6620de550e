#include "compat/cycles.h"
