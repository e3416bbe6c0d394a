// The engine on its own: the rom globals set by hand, the window images built, bar 2 created
// as the workspace creates it, and the virtual back end installed so that show_window works.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/listing.h"
#include "disasm/page.h"
#include "platform/virtual.h"
#include "core/image.h"
#include "rom/rom.h"
#include "screen/bars.h"
#include "screen/layouts.h"
#include "screen/window.h"

using bytes = std::vector<std::uint8_t>;

class Engine : public ::testing::Test {
public:
    // A listing row cut into its fields, trailing blanks removed.
    struct row {
        std::string offset, address, mnemonic, operand;
        bool operator==(const row&) const = default;
    };

protected:
    void SetUp() override
    {
        plat::use(&vb);
        build_windows();
        create_phantom(1, 2, 0x1F, 40, 2, win_listing);
        // Where the workspace places the two halves of the screen.
        get_window(0, 0, win_listing);
        get_window(0, 12, win_hexedit);
        p_m = p_x = 0;
        hibank = 0;
        cwindow = 0;
        asmoff = 0;
    }

    // An image of exactly `len` bytes (so that a sanitizer sees any read past it), zero-filled,
    // with `code` placed at file offset `at`.
    static void image(std::int32_t len, std::int32_t header, std::int32_t mode, std::int32_t at = 0,
                      const bytes& code = {})
    {
        fbuffer.assign(static_cast<std::size_t>(len), 0);
        for (std::size_t k = 0; k < code.size(); ++k) fbuffer[at + k] = code[k];
        flen = len;
        headr = header;
        sendmode = mode;
        base = 0;
    }

    // Sets the code base and the data offset, builds the table and draws the page.
    static void show_at(std::int32_t code_base, std::int32_t data = -1)
    {
        oldbase = code_base;
        dat_base = data < 0 ? headr : data;
        buildtable();
        asmpage();
    }

    // Columns from..to (inclusive) of an image row as text; blanks are kept.
    static std::string cells(int win, int row, int from, int to)
    {
        std::string out;
        const windows& w = win_dow[win];
        for (int c = from; c <= to; ++c) out += static_cast<char>(w.cont[2 * (row * w.xsize + c)]);
        return out;
    }
    static std::uint8_t attr_at(int win, int col, int row)
    {
        const windows& w = win_dow[win];
        return w.cont[2 * (row * w.xsize + col) + 1];
    }

    static std::string trim(std::string s)
    {
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
    static row listing_row(int r)
    {
        return {trim(cells(win_listing, r, 2, 11)), cells(win_listing, r, 12, 18),
                trim(cells(win_listing, r, 22, 26)), trim(cells(win_listing, r, 27, 36))};
    }
    static std::string listing_dump()
    {
        std::string out;
        for (int r = 0; r < win_dow[win_listing].ysize; ++r) out += cells(win_listing, r, 0, 79) + "\n";
        return out;
    }

    plat::virtual_backend vb;
};

inline std::ostream& operator<<(std::ostream& os, const Engine::row& r)
{
    return os << "{" << r.offset << " | " << r.address << " | " << r.mnemonic << " | " << r.operand << "}";
}
