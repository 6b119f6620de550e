#include "dates/day_number.h"
