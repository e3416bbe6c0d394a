// Running out of memory on purpose: a limit on the address space a little above what the
// process holds, so that the next large allocation fails.
#pragma once

#include <sys/resource.h>

#include <fstream>
#include <string>

// The sanitizers' allocators end the process when memory runs out instead of failing the
// allocation, so a test that limits memory cannot run under them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool sanitizer_allocator = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool sanitizer_allocator = true;
#else
constexpr bool sanitizer_allocator = false;
#endif
#else
constexpr bool sanitizer_allocator = false;
#endif

// For as long as it lives, at most 256 MiB more address space than the process has now.
class memory_limit {
public:
    memory_limit()
    {
        if (getrlimit(RLIMIT_AS, &old_) != 0) return;
        rlimit tight = old_;
        tight.rlim_cur = 0;
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmSize:", 0) == 0) tight.rlim_cur = std::stoull(line.substr(7)) * 1024 + (256u << 20);
        set_ = tight.rlim_cur > 0 && setrlimit(RLIMIT_AS, &tight) == 0;
    }
    ~memory_limit()
    {
        if (set_) setrlimit(RLIMIT_AS, &old_);
    }
    memory_limit(const memory_limit&) = delete;
    memory_limit& operator=(const memory_limit&) = delete;
    bool set() const { return set_; }

private:
    rlimit old_{};
    bool set_ = false;
};
