// A part of a test run as an ordinary user, so that the program meets the permissions such a
// user meets (the tests run as root, whom no permission bit stops). The part runs in a child
// process that has given up root before its first thread; its failures are reported as it
// goes and make the test fail.
//
//     session s{{{"GAME.SMC", rom}}, false};      // the files, made as root
//     chown(s.path("GAME.SMC").c_str(), user_uid, user_gid);
//     as_user(user_uid, user_gid, {}, [&] { s.start(); ... });
#pragma once

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <vector>

// Nobody: present on every Debian system, owns nothing.
constexpr uid_t user_uid = 65534;
constexpr gid_t user_gid = 65534;
// Someone else, and a group that the user shares with them; neither needs a name.
constexpr uid_t other_uid = 4321;
constexpr gid_t shared_gid = 4322;

inline bool can_switch_users() { return geteuid() == 0; }

inline void as_user(uid_t uid, gid_t gid, std::vector<gid_t> groups, const std::function<void()>& body)
{
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0) << "fork";
    if (pid == 0) {
        if (setgroups(groups.size(), groups.data()) != 0 || setresgid(gid, gid, gid) != 0 ||
            setresuid(uid, uid, uid) != 0) {
            std::fprintf(stderr, "cannot become user %d\n", static_cast<int>(uid));
            _exit(2);
        }
        body();
        std::fflush(stdout);
        std::fflush(stderr);
        // No destructors: the session and its directory belong to the parent.
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the part run as user " << uid << " failed (wait status " << status << ")";
}
