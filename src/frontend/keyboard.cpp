#include "frontend/keyboard.h"
