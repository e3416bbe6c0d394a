#include "help/help.h"

// Not built yet: HELP MENU does nothing.
void help_menu() {}
