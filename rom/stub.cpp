// Placeholders until the file menu is built: an empty directory table and no file menu.
#include "rom/rom.h"

ffblk fres[fres_size];
std::int32_t endnr = 0;
std::int32_t teller = 0;
ffblk f;
std::vector<std::uint8_t> fbuffer;
bool image_loaded = false;
std::int32_t flen = 0, headr = 0, base = 0, sendmode = 0;
char title[25];
ffblk curf;

void read_dir() {}
void file_menu() {}
