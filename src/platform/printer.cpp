#include "frontend/ports.h"
