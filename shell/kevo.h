// The application: start-up, the main menu and shutdown. Returns the exit status.
#pragma once

#include <string>

int kevo_main();
// The same with `file`, a file of the current directory, loaded at start: the file menu opens
// over the main menu with the bar on that file and its header panel shown.
int kevo_main_loading(const std::string& file);
