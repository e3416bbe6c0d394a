// The widths that follow the code, against ca65's own tracking of REP and SEP (its .smart
// mode) and the instruction boundaries in the debug file that ld65 writes; the notes column;
// and the estimate of the instruction before the code base.
#include <map>
#include <random>
#include <string>
#include <vector>

#include "ca65.h"
#include "engine.h"

namespace {

class Follow : public Engine {};

// A program heavy in width changes: REP and SEP with every interesting operand, SEC XCE into
// emulation mode (which ca65 cannot follow, so the source says it), CLC XCE, PLP (which changes
// the flags on the chip but not in the listing's rule), and the immediates whose length the
// widths decide. Every instruction has a label of its own.
struct program {
    std::string source;
    int count = 0;
};

program generate(unsigned seed, int m, int x, int count)
{
    std::mt19937 rng(seed);
    const char* const others[] = {"nop", "inx", "lda z:$12", "sta a:$2100", "lda f:$7e0000,x", "jsr a:$8000",
                                  "bra *+2", "plp", "php", "tax", "brl *+3", "mvn $01,$02", "clc"};
    const char* const immediates[] = {"lda", "ldx", "ldy", "cmp", "cpx", "cpy", "bit", "and", "ora", "eor",
                                      "adc", "sbc"};
    const int flags[] = {0x00, 0x10, 0x20, 0x30, 0x31, 0xEF, 0xFF};
    program p;
    p.source = ".p816\n.smart +\n.segment \"CODE\"\n";
    p.source += m ? ".a16\n" : ".a8\n";
    p.source += x ? ".i16\n" : ".i8\n";
    auto line = [&](const std::string& text) { p.source += "i" + std::to_string(p.count++) + ": " + text + "\n"; };
    while (p.count < count) {
        const unsigned pick = rng() % 10;
        if (pick < 2) {
            char op[16];
            std::snprintf(op, sizeof op, "%s #$%02X", rng() % 2 ? "rep" : "sep", flags[rng() % std::size(flags)]);
            line(op);
        } else if (pick == 2) {
            line("sec");
            line("xce");
            p.source += ".a8\n.i8\n";   // emulation mode: both 8-bit
        } else if (pick == 3) {
            line("clc");
            line("xce");
        } else if (pick < 7) {
            line(std::string(immediates[rng() % std::size(immediates)]) + " #$12");
        } else {
            line(others[rng() % std::size(others)]);
        }
    }
    p.source += "i" + std::to_string(p.count) + ":\n";
    return p;
}

// ld65 places the code at $8000, file offset 0; the image puts it at 0x100.
constexpr const char* config = "MEMORY { ROM: start = $8000, size = $8000, file = %O; }\n"
                               "SEGMENTS { CODE: load = ROM, type = ro; }\n";

TEST_F(Follow, BoundariesAreTheAssemblersForEveryStartingWidth)
{
    if (!ca65::available()) GTEST_SKIP() << "ca65/ld65 (cc65) not installed";
    int programs = 0, right_following = 0, right_fixed = 0, total = 0;
    for (unsigned seed = 1; seed <= 6; ++seed)
        for (int mx = 0; mx < 4; ++mx) {
            const int m = mx >> 1, x = mx & 1;
            SCOPED_TRACE("seed " + std::to_string(seed) + " m " + std::to_string(m) + " x " + std::to_string(x));
            const program prog = generate(seed * 4 + static_cast<unsigned>(mx), m, x, 300);
            const ca65::result r = ca65::assemble(prog.source, config, {"out.bin", "out.dbg"});
            ASSERT_TRUE(r.ok) << r.log;
            const std::map<std::string, long> labels = ca65::labels(r.files.at("out.dbg"));
            ASSERT_EQ(labels.size(), static_cast<std::size_t>(prog.count + 1));
            const bytes& code = r.files.at("out.bin");
            image(0x8000, 0, 0, 0x100, code);
            ++programs;

            auto on_boundaries = [&] {
                oldbase = 0x100;
                buildtable();
                std::int64_t at = 0x100;
                int right = 0;
                for (int k = 0; k < prog.count && k < opsize_count; ++k) {
                    if (at == labels.at("i" + std::to_string(k)) - 0x8000 + 0x100) ++right;
                    at += opsize[k];
                }
                return right;
            };
            p_m = m;
            p_x = x;
            p_follow = 0;
            right_fixed += on_boundaries();
            p_follow = 1;
            const int right = on_boundaries();
            EXPECT_EQ(right, prog.count);
            right_following += right;
            total += prog.count;

            // The listing decodes each row with the widths in force at it, wherever the top row
            // stands: its rows start where the assembler put the instructions.
            for (int top = 0; top < 280; top += 37) {
                oldbase = 0x100;
                buildtable();
                while (n_dis < top) asmbase += opsize[n_dis++];
                asmpage();
                for (int row = 0; row < 8; ++row)
                    EXPECT_EQ(listing_row(2 + row).offset,
                              std::to_string(labels.at("i" + std::to_string(top + row)) - 0x8000 + 0x100))
                        << "top " << top << " row " << row << "\n" << listing_dump();
            }
        }
    RecordProperty("programs", programs);
    RecordProperty("boundaries_following", std::to_string(right_following) + " of " + std::to_string(total));
    RecordProperty("boundaries_fixed_widths", std::to_string(right_fixed) + " of " + std::to_string(total));
    std::printf("follow mode: %d of %d instructions on the assembler's boundaries (fixed widths: %d) in %d programs\n",
                right_following, total, right_fixed, programs);
}

TEST_F(Follow, StatusPanelShowsTheWidthsAtTheTopRowAndSaysTheyFollow)
{
    // REP #$30, LDA #$1234, SEP #$20, LDA #$12
    image(0x8000, 0, 0, 0x100, {0xC2, 0x30, 0xA9, 0x34, 0x12, 0xE2, 0x20, 0xA9, 0x12});
    p_follow = 1;
    show_at(0x100);
    EXPECT_EQ(trim(cells(win_hexedit, 2, 55, 78)), "A =  8  WIDTHS FOLLOW");
    EXPECT_EQ(trim(cells(win_hexedit, 3, 55, 78)), "X =  8  THE CODE (W)");
    EXPECT_EQ(listing_row(3), (row{"258", "00:8102", "LDA", "#$1234"}));
    EXPECT_EQ(listing_row(5), (row{"263", "00:8107", "LDA", "#$12"}));
    asmbase += opsize[n_dis++];   // the top row on LDA #$1234
    asmpage();
    EXPECT_EQ(trim(cells(win_hexedit, 2, 55, 62)), "A =  16");
    EXPECT_EQ(trim(cells(win_hexedit, 3, 55, 62)), "X =  16");
    // Off, the panel is as it always was: the hand-set widths and blank cells after them.
    p_follow = 0;
    show_at(0x100);
    EXPECT_EQ(cells(win_hexedit, 2, 55, 78), "A =  8                  ");
    EXPECT_EQ(attr_at(win_hexedit, 63, 2), 0x1F);
    EXPECT_EQ(listing_row(3), (row{"258", "00:8102", "LDA", "#$34"}));
}

struct note_case {
    const char* what;
    std::int32_t mode;   // 0 LoROM, 1 HiROM
    bytes code;
    const char* note;
};

TEST_F(Follow, NotesSayWhatTheRowLeavesOut)
{
    // LoROM code at ROM offset 0x8010 (01:8010), HiROM at 0x12345 (01:2345).
    const note_case cases[] = {
        {"a short branch's target", 0, {0xD0, 0x05}, "\x1A 01:8017"},
        {"a backward branch", 0, {0x80, 0xFC}, "\x1A 01:800E"},
        {"BRL's real target, not its displacement", 0, {0x82, 0x00, 0x10}, "\x1A 01:9013"},
        {"JMP in the program counter's bank", 0, {0x4C, 0x34, 0x92}, "\x1A 01:9234"},
        {"JSR in HiROM", 1, {0x20, 0x00, 0x80}, "\x1A 01:8000"},
        {"JML", 0, {0x5C, 0x56, 0x34, 0x12}, "\x1A 12:3456"},
        {"JSL", 0, {0x22, 0x00, 0x80, 0x80}, "\x1A 80:8000"},
        {"PEA pushes its word", 0, {0xF4, 0x34, 0x12}, "$1234"},
        {"PEI pushes the word at d", 0, {0xD4, 0x12}, "(D,$12)"},
        {"PER pushes an address near the code", 0, {0x62, 0x00, 0x01}, "01:8113"},
        {"COP's signature", 0, {0x02, 0x7F}, "#$7F"},
        {"WDM's signature", 0, {0x42, 0x01}, "#$01"},
        {"a PPU register, absolute", 0, {0x8D, 0x00, 0x21}, "INIDISP"},
        {"a CPU register, absolute", 0, {0x8E, 0x0B, 0x42}, "MDMAEN"},
        {"a DMA register, indexed", 0, {0x9D, 0x05, 0x43}, "DASL0"},
        {"DMA channel 7", 0, {0x8D, 0x71, 0x43}, "BBAD7"},
        {"the APU ports", 0, {0xAD, 0x40, 0x21}, "APUIO0"},
        {"a register through bank 80, long", 0, {0x8F, 0x18, 0x21, 0x80}, "VMDATAL"},
        {"the joypad port", 0, {0xAD, 0x16, 0x40}, "JOYSER0"},
        {"a long address in a bank without I/O", 0, {0xAF, 0x00, 0x21, 0x7E}, ""},
        {"an unused register", 0, {0x8D, 0x0E, 0x42}, ""},
        {"an indirect jump has no known target", 0, {0x6C, 0x00, 0x21}, ""},
        {"direct page is not the I/O area", 0, {0x85, 0x21}, ""},
        {"nothing to add", 0, {0xEA}, ""},
    };
    for (const note_case& c : cases) {
        const std::int32_t at = c.mode ? 0x12345 : 0x8010;
        image(0x20000, 0, c.mode, at, c.code);
        show_at(at);
        EXPECT_EQ(trim(cells(win_listing, 2, 42, 78)), c.note) << c.what;
        // Quieter than the row, and never past column 78 or on the frame.
        if (c.note[0]) {
            EXPECT_EQ(attr_at(win_listing, 42, 2), 0x47) << c.what;
        }
        EXPECT_EQ(cells(win_listing, 2, 41, 41), " ") << c.what;
        EXPECT_EQ(attr_at(win_listing, 79, 2), 0x4C) << c.what;
    }
}

TEST_F(Follow, TheStartBeforeTheCodeBaseIsEstimated)
{
    struct estimate_case {
        const char* what;
        bytes before;   // the bytes just before the code base, which is at 0x200
        bool found;
        std::int32_t start;
    } cases[] = {
        // Only JSL (four bytes) four bytes back ends exactly at the code base.
        {"one answer", {0xEA, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22}, true, 0x200 - 4},
        // NOP, then three JSL opcodes that would all run past it: nothing ends there.
        {"no answer", {0x22, 0x22, 0x22, 0x22, 0xEA, 0x22, 0x22, 0x22}, false, 0},
        // LDA #$EA two bytes back and the NOP at its operand both end at the code base. Only one
        // JSL ends where that NOP starts, while NOPs and then the BRKs of the zero fill lead up
        // to the LDA: the longer chain wins.
        {"the longer chain", {0x22, 0x22, 0x22, 0x22, 0xEA, 0xEA, 0xA9, 0xEA}, true, 0x200 - 2},
        // A BRK of the zero fill two bytes back and the NOP one byte back both end at the code
        // base, each behind an unbroken chain of BRKs of the same length: the nearest.
        {"the nearest on a tie", {0xEA}, true, 0x200 - 1},
    };
    for (const estimate_case& c : cases) {
        image(0x8000, 0, 0, 0x200 - static_cast<std::int32_t>(c.before.size()), c.before);
        std::int64_t start = 0;
        EXPECT_EQ(previous_start(0x200, widths{}, start), c.found) << c.what;
        if (c.found) {
            EXPECT_EQ(start, c.start) << c.what;
        }
    }
    // Never before the copier header's end.
    image(0x8000, 512, 0, 0x200, {0xEA});
    std::int64_t start = 0;
    EXPECT_FALSE(previous_start(0x200, widths{}, start));
}

}  // namespace
