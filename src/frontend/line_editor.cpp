#include "frontend/line_editor.h"
