#include "frontend/console.h"
