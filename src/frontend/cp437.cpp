#include "frontend/cp437.h"
