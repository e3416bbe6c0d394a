// Reading whole files when memory runs out: a failure the caller can report, never an
// exception out of the platform layer.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "memory_limit.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

TEST(ReadWhole, AFileLargerThanTheMemoryLeftIsAFailure)
{
    if (sanitizer_allocator) GTEST_SKIP() << "the sanitizer's allocator ends the process instead";
    std::string dir = (fs::temp_directory_path() / "kevo-files-XXXXXX").string();
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    const std::string name = dir + "/BIG.sym";
    std::ofstream(name).close();
    fs::resize_file(name, 1u << 30);   // sparse: no disk space is used
    std::vector<std::uint8_t> out;
    bool read = true;
    {
        memory_limit limit;
        ASSERT_TRUE(limit.set());
        read = plat::read_whole(name, out);
    }
    EXPECT_FALSE(read);
    // With the memory back, the same file reads.
    std::ofstream(name, std::ios::trunc) << "00:8000 reset\n";
    EXPECT_TRUE(plat::read_whole(name, out));
    EXPECT_EQ(std::string(out.begin(), out.end()), "00:8000 reset\n");
    fs::remove_all(dir);
}
