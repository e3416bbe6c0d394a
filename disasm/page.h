// The listing page: the eight decoded rows of window 0, the code and data hex panes and the
// status panel of window 1, drawn from the listing state of core/listing.h.
#pragma once

// Draws the listing (window 0), the hex panes and the status panel (window 1).
void asmpage();
// Re-synchronises the size table (resync_table) and draws the page.
void resync();
