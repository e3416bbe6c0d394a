#include "tools/romgen.h"
