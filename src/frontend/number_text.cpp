#include "frontend/number_text.h"
