// The application: start-up, the main menu and shutdown. Returns the exit status.
#pragma once

int kevo_main();
