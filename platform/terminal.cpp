#include "platform/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/cp437.h"

namespace plat {

namespace {

// ==== The terminal as the program found it, for every way out ====
// Program-wide because signal handlers and atexit restore it.

struct termios saved_termios;               // settings before the program took the terminal
volatile sig_atomic_t screen_active = 0;    // 1 while raw mode and the alternate screen are on
volatile sig_atomic_t kitty_pushed = 0;     // 1 while our keyboard flags are pushed
volatile sig_atomic_t answer_pending = 0;   // 1 while the answer to the start-up query is due
volatile sig_atomic_t kitty_answered = 0;   // 1 once the terminal said it has the kitty protocol
std::int64_t query_sent_ms = 0;             // when the start-up query went out
volatile sig_atomic_t line_open = 0;        // 1 when text printed after the display ended
                                            // left the cursor in the middle of a line
int signal_pipe[2] = {-1, -1};              // signal handlers write the signal number here

// Setup and restore are mirror images; restore pops the keyboard flags first.
const char setup_sequence[] =
    "\x1b[?1049h"   // alternate screen (saves the cursor of the main screen)
    "\x1b[?7l"      // autowrap off: the last cell of the screen never scrolls it
    "\x1b[?25l"     // cursor hidden
    "\x1b[?1004h";  // focus in/out reports
const char push_flags[] = "\x1b[>11u";   // kitty: disambiguate, event types, all keys as codes
const char pop_flags[] = "\x1b[<u";
const char restore_sequence[] =
    "\x1b[?1004l"   // no focus reports
    "\x1b[0m"       // normal colours
    "\x1b[?25h"     // cursor shown
    "\x1b[?7h"      // autowrap on
    "\x1b[?1049l";  // main screen, its cursor restored

// How long a terminal may take to answer the device attributes request before its answer is
// no longer expected: leaving waits for an answer still on its way, so that it does not end
// up at the shell, but not for one from a terminal that never answers.
constexpr int answer_timeout_ms = 500;
// How long leaving waits for the terminal to confirm, so that key events it sent before
// leaving do not end up at the shell.
constexpr int drain_timeout_ms = 150;
// A pass boundary looks at the terminal's input only when it has not done so for this long:
// what arrived since the last look would otherwise be found by the next wait as soon, and a
// look that finds nothing costs a system call on every key.
constexpr int look_interval_ms = 10;

void write_all(const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, data, size);
        if (n > 0) {
            data += n;
            size -= static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            pollfd p{STDOUT_FILENO, POLLOUT, 0};
            ::poll(&p, 1, 100);
        } else {
            return;   // the terminal is gone: nothing left to show anything on
        }
    }
}

void write_all(const std::string& s) { write_all(s.data(), s.size()); }

std::int64_t now_ms()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
}

void set_raw_mode()
{
    struct termios raw = saved_termios;
    // Input: no CR-to-NL translation and no flow control, so Enter is 13 and Ctrl+S/Ctrl+Q
    // reach the program; no stripping or parity marks.
    raw.c_iflag &= static_cast<tcflag_t>(~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON));
    // Output as written: the screen is placed by cursor moves, never by line ends.
    raw.c_oflag &= static_cast<tcflag_t>(~OPOST);
    // No echo, no line editing, and no signals from Ctrl+C, Ctrl+Z, Ctrl+\ or Ctrl+V/Ctrl+O
    // (IEXTEN): they are keys like any other.
    raw.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHONL | ICANON | ISIG | IEXTEN));
    raw.c_cflag &= static_cast<tcflag_t>(~(CSIZE | PARENB));
    raw.c_cflag |= CS8;
    // A read after poll() reports input returns what is there; 0 then means end of input.
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw);
}

// Async-signal-safe: used by the crash path as well.
void restore_now()
{
    if (!screen_active) return;
    screen_active = 0;
    if (kitty_pushed) {
        kitty_pushed = 0;
        write_all(pop_flags, sizeof pop_flags - 1);
    }
    write_all(restore_sequence, sizeof restore_sequence - 1);
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_termios);
}

// Reads the terminal's input up to its answer to a device attributes request, or until `end`
// (a now_ms() time); what came before the answer is dropped. True when the answer came.
bool await_answer(std::int64_t end)
{
    key_decoder d;
    key_stroke s;
    for (std::int64_t now = now_ms(); now < end; now = now_ms()) {
        pollfd p{STDIN_FILENO, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(end - now)) <= 0) return false;
        std::uint8_t buf[256];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) return false;
        d.feed(buf, static_cast<std::size_t>(n), now);
        while (d.take(s)) {
            if (s.kind == key_stroke::type::kitty_flags && answer_pending) kitty_answered = 1;
            if (s.kind == key_stroke::type::device_attrs) return true;
        }
    }
    return false;
}

// The ordinary restore: as restore_now, but first lets the terminal confirm that it stopped
// sending key events, and drops whatever it sent before, so that no release of the last key
// reaches the shell as text.
void restore_terminal()
{
    if (!screen_active) return;
    if (kitty_pushed) {
        kitty_pushed = 0;
        write_all(pop_flags, sizeof pop_flags - 1);
        write_all("\x1b[c", 3);   // answered only after the pop took effect
        await_answer(now_ms() + drain_timeout_ms);
        tcflush(STDIN_FILENO, TCIFLUSH);
    } else if (answer_pending) {
        // The answer to the start-up query, if it is still to come.
        const std::int64_t end = std::min(now_ms() + drain_timeout_ms, query_sent_ms + answer_timeout_ms);
        if (await_answer(end)) answer_pending = 0;
    }
    restore_now();
}

// Leaves the shell's prompt at the start of a line.
void fresh_line()
{
    if (!line_open) return;
    line_open = 0;
    write_all("\r\n", 2);
}

void at_exit()
{
    restore_terminal();
    fresh_line();
}

void on_signal(int sig)
{
    const int saved = errno;
    const unsigned char b = static_cast<unsigned char>(sig);
    if (signal_pipe[1] >= 0) (void)::write(signal_pipe[1], &b, 1);
    errno = saved;
}

void on_crash(int sig)
{
    // Only async-signal-safe calls here; the handler was reset, so raising again ends the
    // program as the signal would have, with a core dump where the signal makes one.
    restore_now();
    fresh_line();
    raise(sig);
}

// Every signal whose default action ends the program ends it here too, but only after the
// terminal is given back.
//
// Requests to end from outside: the handler only passes the signal to the loop through the
// pipe, and the loop restores the terminal fully (keyboard flags popped, the key events sent
// before that drained) and exits with 128 + the signal, as a shell reports a signal's end. An
// exit rather than the signal itself, so that the shell goes on with the rest of the user's
// command line as it does after any failing command: an interactive shell that sees its child
// end by SIGINT abandons the whole line, and none of these comes from a key (ISIG is off).
const int ending_signals[] = {
    SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGPIPE,
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGLOST
    SIGLOST,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
};
// Faults, and the signals that ask for a core dump: the program may be broken or stuck, so the
// handler gives the terminal back itself and raises the signal again where it came, with its
// default action: the core dump is written where the system allows one, and the parent sees
// the signal.
const int core_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS, SIGQUIT, SIGXCPU, SIGXFSZ};
const int faults[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// The signals the program lives with: resize, stop and continue.
const int handled_signals[] = {SIGWINCH, SIGTSTP, SIGCONT};

// A signal that came ignored (nohup, a background job of a shell without job control) or that
// something before us handles stays as it is; a fault is always ours.
bool ours(int sig)
{
    for (int f : faults)
        if (f == sig) return true;
    struct sigaction old;
    if (sigaction(sig, nullptr, &old) != 0) return false;
    return !(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_DFL;
}

void install_handlers()
{
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = on_signal;
    sa.sa_flags = SA_RESTART;
    for (int sig : handled_signals) sigaction(sig, &sa, nullptr);
    for (int sig : ending_signals)
        if (ours(sig)) sigaction(sig, &sa, nullptr);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
        if (ours(sig)) sigaction(sig, &sa, nullptr);
    sa.sa_handler = on_crash;
    sa.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (int sig : core_signals)
        if (ours(sig)) sigaction(sig, &sa, nullptr);
}

// After an ending signal reached the loop: the terminal back, then the exit.
[[noreturn]] void end_by_signal(int sig)
{
    restore_terminal();
    fresh_line();
    std::exit(128 + sig);
}

}  // namespace

// ==== Taking and giving back the terminal ====

terminal_backend::~terminal_backend()
{
    if (!opened_) return;
    at_exit();
}

bool terminal_backend::open(std::string& error)
{
    if (!isatty(STDIN_FILENO)) {
        error = "standard input is not a terminal";
        return false;
    }
    if (!isatty(STDOUT_FILENO)) {
        error = "standard output is not a terminal";
        return false;
    }
    // A terminal that says it cannot place the cursor would show a screen of escape sequences.
    const char* term = std::getenv("TERM");
    if (!term || !*term || std::strcmp(term, "dumb") == 0) {
        error = std::string(term && *term ? "TERM is dumb" : "TERM is not set") +
                ": kevo needs a terminal that can show a full screen, such as an xterm";
        return false;
    }
    if (tcgetattr(STDIN_FILENO, &saved_termios) != 0) {
        error = std::string("cannot read the terminal settings: ") + std::strerror(errno);
        return false;
    }
    if (::pipe(signal_pipe) != 0) {
        error = std::string("cannot create a pipe: ") + std::strerror(errno);
        return false;
    }
    for (int fd : signal_pipe) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    const char* colorterm = std::getenv("COLORTERM");
    writer_.set_truecolor(colorterm && (std::strcmp(colorterm, "truecolor") == 0 ||
                                        std::strcmp(colorterm, "24bit") == 0));
    opened_ = true;
    install_handlers();
    std::atexit(at_exit);
    enter_screen();
    query_terminal();
    return true;
}

void terminal_backend::enter_screen()
{
    set_raw_mode();
    screen_active = 1;
    write_all(setup_sequence, sizeof setup_sequence - 1);
    // The answer may have come while the terminal was given back (a stop).
    if (kitty_answered && !answer_pending && !kitty_) {
        kitty_ = true;
        decoder_.set_kitty(true);
    }
    if (kitty_) {
        write_all(push_flags, sizeof push_flags - 1);
        kitty_pushed = 1;
    }
    update_size();
    writer_.invalidate();
}

// Asks whether the terminal has the kitty keyboard protocol. The first frame does not wait for
// the answer: keys come in the legacy way until it arrives, and the flags are pushed then. The
// device attributes request behind the query is answered by every terminal (one without the
// protocol ignores the query), so its answer says that no other will come.
void terminal_backend::query_terminal()
{
    static const char query[] = "\x1b[?u\x1b[c";   // kitty flags, then primary device attributes
    query_sent_ms = now_ms();
    answer_pending = 1;
    write_all(query, sizeof query - 1);
}

void terminal_backend::take_answer()
{
    answer_pending = 0;
    if (!kitty_answered || kitty_) return;
    kitty_ = true;
    decoder_.set_kitty(true);
    if (screen_active) {
        write_all(push_flags, sizeof push_flags - 1);
        kitty_pushed = 1;
    }
}

void terminal_backend::end_screen()
{
    if (!screen_active) return;
    flush();
    restore_terminal();
    // The display ends cleared, with the cursor at the top left.
    write_all("\x1b[H\x1b[2J", 7);
    line_open = 0;
}

void terminal_backend::print(const std::string& text, std::uint8_t attr)
{
    if (screen_active) end_screen();
    std::string out;
    if (attr == 0x07) out += "\x1b[0m";   // the terminal's own normal colours
    else writer_.append_colours(out, attr);
    for (unsigned char c : text) {
        if (c == '\n') out += "\r\n";
        else if (c >= 0x20 && c < 0x7F) out += static_cast<char>(c);
        else append_cp437(out, c);
    }
    out += "\x1b[0m";
    write_all(out);
    if (!text.empty()) line_open = text.back() != '\n';
}

void terminal_backend::exit(int status)
{
    at_exit();
    std::exit(status);
}

[[noreturn]] void terminal_backend::input_closed()
{
    restore_terminal();
    fresh_line();
    std::fprintf(stderr, "kevo: the terminal closed its input\n");
    std::exit(1);
}

void terminal_backend::suspend()
{
    flush();
    restore_terminal();
    fresh_line();
    struct sigaction sa, old;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTSTP, &sa, &old);
    raise(SIGTSTP);   // stops here until SIGCONT
    sigaction(SIGTSTP, &old, nullptr);
    enter_screen();
}

void terminal_backend::update_size()
{
    winsize ws;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0)
        writer_.resize(ws.ws_col, ws.ws_row);
    else
        writer_.resize(screen_cols, screen_rows);
}

// ==== Screen ====

void terminal_backend::flush()
{
    if (!screen_active) return;
    out_.clear();
    writer_.render(screen, out_);
    if (!out_.empty()) write_all(out_);
}

void terminal_backend::show_cursor(int x, int y) { writer_.set_cursor(true, x, y); }

void terminal_backend::hide_cursor() { writer_.set_cursor(false, 0, 0); }

// ==== Keys ====

void terminal_backend::attach_keys(key_handler handler, const std::atomic<std::uint8_t>* map)
{
    handler_ = handler;
    router_.set_attached(handler != nullptr);
    tracker_.watch(map);
}

void terminal_backend::read_input()
{
    std::uint8_t buf[4096];
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n > 0) {
        decoder_.feed(buf, static_cast<std::size_t>(n), now_ms());
        return;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    input_closed();   // end of input, or the terminal hung up
}

bool terminal_backend::route()
{
    key_stroke s;
    const std::int64_t now = now_ms();
    decoder_.elapse(now);
    bool typed = false;   // something for read_char
    while (decoder_.take(s)) {
        if (s.kind == key_stroke::type::kitty_flags) {
            if (answer_pending) kitty_answered = 1;
            continue;
        }
        if (s.kind == key_stroke::type::device_attrs) {
            if (answer_pending) take_answer();
            continue;
        }
        router_.stroke(s, now);
        typed = typed || !router_.attached();
    }
    const bool any = router_.hand_over(handler_);
    return any || typed;
}

bool terminal_backend::release_due()
{
    router_.release_due(now_ms());
    return route();
}

int terminal_backend::timeout_ms(int limit_ms) const
{
    std::optional<std::int64_t> due = decoder_.deadline();
    const std::optional<std::int64_t> r = router_.deadline();
    if (r && (!due || *r < *due)) due = r;
    if (!due) return limit_ms;
    std::int64_t wait = *due - now_ms();
    if (wait < 0) wait = 0;
    if (limit_ms >= 0 && wait > limit_ms) wait = limit_ms;
    return static_cast<int>(wait);
}

bool terminal_backend::pump(int wait_ms)
{
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signal_pipe[0], POLLIN, 0}};
    const int n = ::poll(fds, 2, wait_ms);
    looked_ms_ = now_ms();
    bool acted = false;
    if (n > 0) {
        if (fds[1].revents & POLLIN) acted = handle_signals();
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) read_input();
        if (fds[0].revents & POLLNVAL) input_closed();
    }
    return route() || acted;
}

bool terminal_backend::handle_signals()
{
    bool redraw = false;
    unsigned char sigs[64];
    ssize_t n;
    while ((n = ::read(signal_pipe[0], sigs, sizeof sigs)) > 0) {
        for (ssize_t i = 0; i < n; ++i) {
            const int sig = sigs[i];
            if (sig != SIGTSTP && sig != SIGCONT && sig != SIGWINCH) end_by_signal(sig);
            if (sig == SIGTSTP) {
                suspend();
                redraw = true;
            } else if (sig == SIGCONT) {
                // Continued after a stop we did not see coming (SIGSTOP): the shell may have
                // changed the settings in between.
                if (screen_active) set_raw_mode();
                writer_.invalidate();
                redraw = true;
            } else if (sig == SIGWINCH) {
                update_size();
                writer_.invalidate();
                redraw = true;
            }
        }
    }
    if (redraw) flush();
    return redraw;
}

// ==== Passes and pauses ====

void terminal_backend::poll()
{
    flush();
    const bool idle = tracker_.idle();
    const std::int64_t now = now_ms();
    router_.next_pass(now);
    // Keys that came during a long pass are made at this boundary; after a short one (a pause
    // has just looked) the wait below finds them at once.
    bool acted = now - looked_ms_ >= look_interval_ms && pump(0);
    acted = release_due() || acted;
    tracker_.resnap_keys();
    // A pass that did nothing waits for the terminal instead of spinning; the only timeouts
    // are a lone Esc and the maximum age of a legacy key.
    while (idle && !acted) {
        acted = pump(timeout_ms(-1));
        acted = release_due() || acted;
        tracker_.resnap_keys();
    }
}

void terminal_backend::pause(int ms)
{
    flush();
    tracker_.note_pause();
    router_.enter_pause();
    release_due();
    // One wait for the whole pause, cut short only by what comes from the terminal or by the
    // key decoder's and router's own deadlines.
    const std::int64_t end = now_ms() + (ms > 0 ? ms : 0);
    for (std::int64_t left = end - now_ms(); left > 0; left = end - now_ms()) {
        pump(timeout_ms(static_cast<int>(left)));
        release_due();
    }
    if (ms <= 0 && now_ms() - looked_ms_ >= look_interval_ms) {
        pump(0);
        release_due();
    }
    router_.leave_pause();
}

int terminal_backend::read_char()
{
    flush();
    for (;;) {
        int c = 0;
        if (router_.take_char(c)) return c;
        pump(timeout_ms(-1));
        release_due();
    }
}

}  // namespace plat
