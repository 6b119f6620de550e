#include "frontend/key_decoder.h"
