// Programs on a pseudo-terminal of 80x25 for which this program plays the terminal, for two
// figures of bench/run:
//
//   pty_keys keys [--keys N] [--interval MS] [--rounds R] [--syscalls] PROGRAM...
//     What one key costs: processor time (/proc/PID/schedstat, and the user and system split
//     of /proc/PID/stat), wakeups (voluntary context switches in /proc/PID/status: each one is
//     a wait that ended) and the bytes written, over N keys sent MS apart; with --syscalls
//     also the system calls per key (strace attached for N more keys), and the polls among
//     them that could wait (a timeout other than 0) and that waited no time and found nothing
//     (in the first round). PROGRAM is NAME=COMMAND, run in the
//     current directory: a NAME that starts with "kevo" is taken to the DISASSEMBLE listing of
//     the one file there (FILE MENU, Enter on it, Esc, Down, Enter) and takes Down and PgDn;
//     other programs take PgDn. The programs run in turn, R rounds, each round a fresh
//     process; the figures are medians over the rounds.
//
//   pty_keys first [--runs N] NAME=KEVO...
//     From the start of kevo to its first full screen (the main menu over the whole
//     backdrop), when the terminal answers the device-attributes request at once, 20 ms late,
//     as a kitty terminal 20 ms late (the keyboard protocol's answer with it; then also when
//     kevo pushes its keyboard flags), and never. N runs of each, after one warm-up, in turn.
//
// One line per figure on standard output: "NAME KEY field=value ...".
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/vt.h"

namespace {

double now_ms()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::vector<std::string> words(const std::string& s)
{
    std::istringstream in(s);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// How the terminal answers the queries it sees.
struct answers {
    double device_attrs_delay_ms = 0;   // < 0: never
    bool kitty = false;                 // answers the keyboard protocol query too
};

// One program on a pseudo-terminal.
class session {
public:
    session(const std::vector<std::string>& argv, const char* term, answers a) : answers_(a)
    {
        winsize ws{};
        ws.ws_col = 80;
        ws.ws_row = 25;
        started_ = now_ms();
        pid_ = ::forkpty(&master_, nullptr, nullptr, &ws);
        if (pid_ == 0) {
            ::unsetenv("COLORTERM");
            ::setenv("TERM", term, 1);
            std::vector<char*> args;
            for (const std::string& s : argv) args.push_back(const_cast<char*>(s.c_str()));
            args.push_back(nullptr);
            ::execvp(args[0], args.data());
            ::_exit(127);
        }
        if (pid_ < 0) {
            std::perror("pty_keys: forkpty");
            std::exit(1);
        }
    }
    ~session()
    {
        if (pid_ > 0) {
            // Asked to end first, so that a program (or a tool around it) can finish its output.
            ::kill(pid_, SIGTERM);
            const double end = now_ms() + 2000;
            int status = 0;
            while (::waitpid(pid_, &status, WNOHANG) == 0) {
                if (now_ms() >= end) {
                    ::kill(pid_, SIGKILL);
                    ::waitpid(pid_, &status, 0);
                    break;
                }
                pump_until(now_ms() + 10);
            }
        }
        if (master_ >= 0) ::close(master_);
    }
    session(const session&) = delete;
    session& operator=(const session&) = delete;

    pid_t pid() const { return pid_; }
    double started() const { return started_; }
    void send(const std::string& s) { (void)!::write(master_, s.data(), s.size()); }

    // Reads what the program writes until `until` (a now_ms() time), answering its queries.
    void pump_until(double until)
    {
        for (;;) {
            double wake = until;
            if (answer_due_ >= 0 && answer_due_ < wake) wake = answer_due_;
            const double left = wake - now_ms();
            if (left > 0) {
                pollfd p{master_, POLLIN, 0};
                const int n = ::poll(&p, 1, static_cast<int>(left) + 1);
                if (n > 0 && (p.revents & POLLIN)) read_some();
                else if (n > 0) return;   // the program is gone
            }
            if (answer_due_ >= 0 && now_ms() >= answer_due_) {
                answer_due_ = -1;
                send(answers_.kitty ? "\x1b[?0u\x1b[?62;22c" : "\x1b[?62;22c");
            }
            if (now_ms() >= until) return;
        }
    }
    // ... until `done` holds (true) or `timeout_ms` have passed (false).
    template <class F>
    bool pump_while_not(F done, double timeout_ms)
    {
        const double end = now_ms() + timeout_ms;
        while (!done()) {
            if (now_ms() >= end) return false;
            pump_until(std::min(end, now_ms() + 1));
        }
        return true;
    }
    // ... until the program has written nothing for `quiet_ms`.
    void settle(double quiet_ms = 300, double timeout_ms = 10000)
    {
        const double end = now_ms() + timeout_ms;
        for (;;) {
            const std::size_t before = bytes;
            pump_until(std::min(end, now_ms() + quiet_ms));
            if (bytes == before || now_ms() >= end) return;
        }
    }

    vt screen;
    std::size_t bytes = 0;      // every byte the program wrote
    double last_read = 0;       // when the last of them arrived

private:
    void read_some()
    {
        char buf[16384];
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n <= 0) return;
        last_read = now_ms();
        bytes += static_cast<std::size_t>(n);
        const std::string chunk(buf, static_cast<std::size_t>(n));
        screen.feed(chunk);
        const int da = screen.queries_da;
        // The device attributes request: answered as the terminal is set to answer it.
        if (da > queries_seen_) {
            queries_seen_ = da;
            if (answers_.device_attrs_delay_ms >= 0) answer_due_ = now_ms() + answers_.device_attrs_delay_ms;
        }
    }

    answers answers_;
    pid_t pid_ = -1;
    int master_ = -1;
    double started_ = 0;
    int queries_seen_ = 0;
    double answer_due_ = -1;
};

// What /proc says about a process.
struct proc_sample {
    double run_ns = 0;        // time on a processor
    double user_ticks = 0, system_ticks = 0;
    double wakeups = 0;       // voluntary context switches: waits that ended
    double preempted = 0;     // involuntary ones
};

proc_sample sample(pid_t pid)
{
    proc_sample s;
    const std::string dir = "/proc/" + std::to_string(pid) + "/";
    std::ifstream sched(dir + "schedstat");
    sched >> s.run_ns;
    std::ifstream statf(dir + "stat");
    std::string stat((std::istreambuf_iterator<char>(statf)), std::istreambuf_iterator<char>());
    const std::vector<std::string> f = words(stat.substr(stat.rfind(')') + 1));
    if (f.size() > 12) {   // from the state on: utime and stime are fields 14 and 15
        s.user_ticks = std::atof(f[11].c_str());
        s.system_ticks = std::atof(f[12].c_str());
    }
    std::ifstream status(dir + "status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) s.wakeups = std::atof(line.c_str() + 24);
        if (line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) s.preempted = std::atof(line.c_str() + 27);
    }
    return s;
}

// ==== keys ====

struct program {
    std::string name;
    std::vector<std::string> argv;
    bool kevo = false;
};

struct key_figures {
    std::vector<double> cpu_us, user_us, system_us, wakeups, preempted, bytes, missed;
    std::vector<double> syscalls, waits, empty_polls;
    std::map<std::string, std::vector<double>> by_call;
};

const char down_key[] = "\x1b[B";
const char pgdn_key[] = "\x1b[6~";

bool kevo_listing(session& s)
{
    auto has = [&](const char* text) { return s.screen.dump().find(text) != std::string::npos; };
    s.settle();
    if (!has("MAIN MENU")) return false;
    s.send("\r");   // FILE MENU
    s.settle();
    s.send("\r");   // the file
    s.settle();
    s.send("\x1b");
    s.settle();
    s.send(down_key);   // DISASSEMBLE
    s.settle();
    s.send("\r");
    s.settle();
    return has("Disassembly") && has("ACT. WINDOW");
}

// The system calls of `pid` while `keys` run, from strace; false when strace cannot attach.
bool trace_calls(session& s, const std::string& log, int n, int interval_ms, const char* key,
                 std::map<std::string, double>& calls, double& waits, double& empty_polls)
{
    std::remove(log.c_str());
    const pid_t tracer = ::fork();
    if (tracer == 0) {
        const std::string pid = std::to_string(s.pid());
        ::execlp("strace", "strace", "-qq", "-o", log.c_str(), "-p", pid.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    s.pump_until(now_ms() + 500);   // attached by then
    double t = now_ms();
    for (int k = 0; k < n; ++k) {
        s.pump_until(t);
        s.send(key);
        t += interval_ms;
    }
    s.pump_until(t);
    s.settle(300);
    ::kill(tracer, SIGINT);
    int status = 0;
    ::waitpid(tracer, &status, 0);
    std::ifstream in(log);
    bool any = false;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '-' || line[0] == '+') continue;
        const std::size_t open = line.find('(');
        if (open == std::string::npos) continue;
        const std::string name = line.substr(0, open);
        if (name.find(' ') != std::string::npos || name.find('<') != std::string::npos) continue;
        any = true;
        calls[name] += 1;
        if (name != "poll" && name != "ppoll") continue;
        // poll(FDS, NFDS, TIMEOUT) = RESULT: a wait unless TIMEOUT is 0; a look that waited no
        // time and found nothing when RESULT is 0 too. Where the C library's poll is ppoll
        // (arm64), ppoll(FDS, NFDS, TIMESPEC, MASK, SIZE) waits no time with a zero TIMESPEC.
        const std::size_t end = line.find(") = ");
        const std::size_t comma = line.rfind(", ", end);
        if (end == std::string::npos || comma == std::string::npos) continue;
        const bool no_wait = name == "poll" ? line.compare(comma, end - comma, ", 0") == 0
                                            : line.find("{tv_sec=0, tv_nsec=0}") != std::string::npos;
        if (!no_wait) waits += 1;
        if (no_wait && line.compare(end, 6, ") = 0 ") == 0) empty_polls += 1;
    }
    std::remove(log.c_str());
    return any;
}

void run_keys(const program& p, const char* key, const char* key_name, int n, int interval_ms,
              bool syscalls, key_figures& fig)
{
    session s(p.argv, "screen", answers{});
    if (p.kevo) {
        if (!kevo_listing(s)) {
            std::fprintf(stderr, "pty_keys: %s did not reach its listing\n%s", p.name.c_str(), s.screen.dump().c_str());
            std::exit(1);
        }
    } else {
        s.settle(500);
    }
    const proc_sample before = sample(s.pid());
    std::vector<double> per_key;
    double t = now_ms();
    std::size_t at = s.bytes;
    for (int k = 0; k < n; ++k) {
        s.pump_until(t);
        if (k > 0) per_key.push_back(static_cast<double>(s.bytes - at));
        at = s.bytes;
        s.send(key);
        t += interval_ms;
    }
    s.pump_until(t);
    s.settle(300);
    per_key.push_back(static_cast<double>(s.bytes - at));
    const proc_sample after = sample(s.pid());
    const double tick_us = 1e6 / static_cast<double>(::sysconf(_SC_CLK_TCK));
    fig.cpu_us.push_back((after.run_ns - before.run_ns) / 1e3 / n);
    fig.user_us.push_back((after.user_ticks - before.user_ticks) * tick_us / n);
    fig.system_us.push_back((after.system_ticks - before.system_ticks) * tick_us / n);
    fig.wakeups.push_back((after.wakeups - before.wakeups) / n);
    fig.preempted.push_back((after.preempted - before.preempted) / n);
    fig.bytes.push_back(median(per_key));
    fig.missed.push_back(static_cast<double>(std::count(per_key.begin(), per_key.end(), 0.0)));
    if (syscalls) {
        std::map<std::string, double> calls;
        double waits = 0, empty = 0;
        const std::string log = "/tmp/pty_keys-" + std::to_string(::getpid()) + "-" + key_name + ".strace";
        if (trace_calls(s, log, n, interval_ms, key, calls, waits, empty)) {
            double total = 0;
            for (const auto& [name, count] : calls) {
                total += count;
                fig.by_call[name].push_back(count / n);
            }
            fig.syscalls.push_back(total / n);
            fig.waits.push_back(waits / n);
            fig.empty_polls.push_back(empty / n);
        }
    }
}

int keys_main(int argc, char** argv)
{
    int n = 200, interval_ms = 100, rounds = 3;
    bool syscalls = false;
    std::vector<program> programs;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--keys" && i + 1 < argc) n = std::atoi(argv[++i]);
        else if (a == "--interval" && i + 1 < argc) interval_ms = std::atoi(argv[++i]);
        else if (a == "--rounds" && i + 1 < argc) rounds = std::atoi(argv[++i]);
        else if (a == "--syscalls") syscalls = true;
        else if (a.find('=') != std::string::npos) {
            program p;
            p.name = a.substr(0, a.find('='));
            p.argv = words(a.substr(a.find('=') + 1));
            p.kevo = p.name.rfind("kevo", 0) == 0;
            programs.push_back(p);
        } else {
            std::fprintf(stderr, "pty_keys keys: unknown argument %s\n", a.c_str());
            return 2;
        }
    }
    struct job {
        const program* p;
        const char* key;
        const char* key_name;
        key_figures fig;
    };
    std::vector<job> jobs;
    for (const program& p : programs) {
        if (p.kevo) jobs.push_back({&p, down_key, "Down", {}});
        jobs.push_back({&p, pgdn_key, "PgDn", {}});
    }
    for (int r = 0; r < rounds; ++r)
        for (job& j : jobs) run_keys(*j.p, j.key, j.key_name, n, interval_ms, syscalls && r == 0, j.fig);
    for (const job& j : jobs) {
        std::printf("%s %s keys=%d rounds=%d cpu_us=%.1f user_us=%.1f system_us=%.1f wakeups=%.2f preempted=%.2f bytes=%.0f missed=%.0f",
                    j.p->name.c_str(), j.key_name, n, rounds, median(j.fig.cpu_us), median(j.fig.user_us),
                    median(j.fig.system_us), median(j.fig.wakeups), median(j.fig.preempted), median(j.fig.bytes),
                    median(j.fig.missed));
        if (!j.fig.syscalls.empty()) {
            std::printf(" syscalls=%.2f waits=%.2f empty_polls=%.2f calls=", median(j.fig.syscalls), median(j.fig.waits),
                        median(j.fig.empty_polls));
            bool first = true;
            for (const auto& [name, v] : j.fig.by_call) {
                std::printf("%s%s:%.2f", first ? "" : ",", name.c_str(), median(v));
                first = false;
            }
        }
        std::printf("\n");
    }
    return 0;
}

// ==== first ====

bool first_screen(const vt& t)
{
    return t.row_text(9).find("MAIN MENU") != std::string::npos && t.row_text(14).find("QUIT") != std::string::npos &&
           t.row_text(24).find_first_not_of(' ') != std::string::npos;
}

int first_main(int argc, char** argv)
{
    int runs = 21;
    std::vector<std::pair<std::string, std::string>> kevos;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--runs" && i + 1 < argc) runs = std::atoi(argv[++i]);
        else if (a.find('=') != std::string::npos) kevos.emplace_back(a.substr(0, a.find('=')), a.substr(a.find('=') + 1));
        else {
            std::fprintf(stderr, "pty_keys first: unknown argument %s\n", a.c_str());
            return 2;
        }
    }
    struct mode {
        const char* name;
        answers a;
        const char* term;
    };
    const mode modes[] = {
        {"at-once", {0, false}, "xterm-256color"},
        {"late-20ms", {20, false}, "xterm-256color"},
        {"kitty-late-20ms", {20, true}, "xterm-kitty"},
        {"never", {-1, false}, "xterm-256color"},
    };
    std::map<std::string, std::vector<double>> first_ms, flags_ms;
    for (int r = 0; r <= runs; ++r)
        for (const auto& [name, path] : kevos)
            for (const mode& m : modes) {
                session s({path}, m.term, m.a);
                const bool shown = s.pump_while_not([&] { return first_screen(s.screen); }, 5000);
                const double at = s.last_read - s.started();
                double flags = -1;
                if (m.a.kitty && s.pump_while_not([&] { return s.screen.kitty_depth > 0; }, 2000))
                    flags = s.last_read - s.started();
                if (!shown) {
                    std::fprintf(stderr, "pty_keys: %s showed no first screen (%s)\n%s", name.c_str(), m.name,
                                 s.screen.dump().c_str());
                    return 1;
                }
                if (r == 0) continue;   // the warm-up
                first_ms[name + " " + m.name].push_back(at);
                if (m.a.kitty) flags_ms[name + " " + m.name].push_back(flags);
            }
    for (const auto& [name, path] : kevos)
        for (const mode& m : modes) {
            const std::string key = name + " " + m.name;
            std::printf("%s first/%s runs=%d ms=%.1f", name.c_str(), m.name, runs, median(first_ms[key]));
            if (m.a.kitty) std::printf(" flags_ms=%.1f", median(flags_ms[key]));
            std::printf("\n");
        }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    ::signal(SIGPIPE, SIG_IGN);
    if (argc >= 2 && std::strcmp(argv[1], "keys") == 0) return keys_main(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "first") == 0) return first_main(argc, argv);
    std::fprintf(stderr,
                 "usage: pty_keys keys [--keys N] [--interval MS] [--rounds R] [--syscalls] NAME=COMMAND...\n"
                 "       pty_keys first [--runs N] NAME=KEVO...\n");
    return 2;
}
