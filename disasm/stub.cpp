// Placeholder until the engine is built.
#include "disasm/listing.h"
