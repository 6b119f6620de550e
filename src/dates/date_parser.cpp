#include "dates/date_parser.h"
