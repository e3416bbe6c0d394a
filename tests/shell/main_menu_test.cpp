#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "screen/kblib.h"
#include "session.h"

using ::testing::HasSubstr;

TEST(MainMenu, StartsWithTheBarOnFileMenu)
{
    session s;
    EXPECT_THAT(s.text(9, 30, 50), HasSubstr("MAIN MENU"));
    EXPECT_EQ(s.text(11, 35, 44), "FILE MENU");
    EXPECT_EQ(s.attr(33, 11), 0x4F);
    EXPECT_EQ(s.attr(33, 12), 0x17);
    s.tap(key_esc);
    s.expect_exit(0);
}
