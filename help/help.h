// The help menu, the help pages and the opcode reference.
#pragma once

void help_menu();
