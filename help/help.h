// The help menu, the help pages and the opcode reference.
#pragma once

#include <cstdint>

// One line of a help page, drawn whole in one attribute. A null `cont` ends a page.
struct hlpline {
    const char* cont;   // zero-terminated text, at most 73 characters
    std::uint8_t col;   // screen attribute of the whole line
};

// ==== help.cpp: the pages ====
constexpr int maxline1 = 50;   // lines of hlp1
extern const int maxline2;     // lines of hlp2: the 37 of the list of keys and the added keys
constexpr int keys_lines = 37; // the list of keys without the group of added keys
extern const hlpline hlp1[maxline1];   // "<How to use this program>", scrolls
extern const hlpline hlp2[];           // "<List of keys>", scrolls
extern const hlpline hlp3[23];         // "<Thanks and greetings>", fixed, end entry last
extern const hlpline hlp4[23];         // "<About this program>", fixed, end entry last

// ==== help.cpp: the menu and the topic viewer ====
// The help menu of window 13; returns on Esc with Esc cleared and the screen restored.
void help_menu();
// Opens the topic selected by c_y (4 to 8) in window 14, scrolls it until Esc, closes it.
void display_help();
// Draws the topic selected by c_y at scroll position ce_y (held within the topic's bounds)
// and shows window 14.
void display_topic();
