# A private tmux server driven through one control-mode client, sourced by bench/run.
#
# A tmux client per command costs about 5 ms (a fork, an exec and a socket handshake), which
# is coarser than the start-up times being measured; one control-mode client answers a
# capture-pane in well under a millisecond, so the screen can be polled every millisecond.
# The programs run in session "run"; the control client is attached to session "ctl", so
# the programs' output does not come back to it as %output notifications.

tmux_socket="kevo-perf-$$"

tmux_plain() { tmux -L "$tmux_socket" -f /dev/null "$@"; }

# tmux_start DIR LOG: the server at 80x25 with its environment fixed for every program: a
# UTF-8 locale, TERM=screen inside the panes, and no COLORTERM (kevo and the peers all draw
# in the 16 ANSI colours). The control client writes its replies to the file LOG: bash reads
# a pipe one byte per system call, so a 6 KB screen of box characters would take
# milliseconds to read back, but it reads a regular file a buffer at a time.
tmux_start() {
  local dir=$1
  ctl_log=$2
  env -u COLORTERM -u TMUX LANG=C.UTF-8 LC_ALL=C.UTF-8 \
    tmux -L "$tmux_socket" -f /dev/null new-session -d -s ctl -x 80 -y 25 -c "$dir" "sleep 100000"
  tmux_pid=$(tmux_plain display-message -p '#{pid}')
  tmux_socket_path=$(tmux_plain display-message -p '#{socket_path}')
  tmux_plain set-option -g status off
  tmux_plain set-option -g default-terminal screen
  tmux_plain set-option -g remain-on-exit off
  tmux_plain set-option -g default-size 80x25
  tmux_plain new-session -d -s run -x 80 -y 25 -c "$dir" "sleep 100000"
  : >"$ctl_log"
  coproc TMUXCTL { exec tmux -L "$tmux_socket" -f /dev/null -C attach -t ctl >>"$ctl_log"; }
  exec {ctl_out}<"$ctl_log" {ctl_in}>&"${TMUXCTL[1]}"
  # The client opens with an empty reply block of its own.
  ctl_read
}

# tmux_stop: the control client and the server end. The server holds the client's pipes (a
# control client hands its standard input and output over to it), so it is ended by its
# process id too when kill-server does not reach it.
tmux_stop() {
  [ -n "${ctl_in:-}" ] && exec {ctl_in}>&- && ctl_in=""
  tmux_plain kill-server 2>/dev/null || true
  if [ -n "${tmux_pid:-}" ]; then
    kill "$tmux_pid" 2>/dev/null || true
    tmux_pid=""
  fi
  # A server that ends by a signal leaves its socket behind.
  [ -n "${tmux_socket_path:-}" ] && rm -f "$tmux_socket_path"
  tmux_socket_path=""
}

# ctl_read: the next reply block into the array REPLY_LINES; status 1 for %error. At the end
# of the log the line read so far is kept and the read tried again a moment later.
ctl_read() {
  REPLY_LINES=()
  local line carry="" inblock=0 waits=0
  while :; do
    if ! IFS= read -r line <&"$ctl_out"; then
      carry+=$line
      if ((++waits > 100000)); then
        echo "bench/run: no answer from the tmux control client" >&2
        exit 1
      fi
      read -rt 0.0002 -u "$sleep_fd" || true
      continue
    fi
    line=$carry$line
    carry=""
    if ((inblock)); then
      case $line in
        "%end "*) return 0 ;;
        "%error "*) return 1 ;;
        *) REPLY_LINES+=("$line") ;;
      esac
    else
      case $line in "%begin "*) inblock=1 ;; esac
    fi
  done
}

# ctl COMMAND...: one tmux command through the control client (arguments joined by spaces,
# so quote inside them as tmux's own command parser wants).
ctl() {
  printf '%s\n' "$*" >&"$ctl_in"
  ctl_read
}

# tmux_quote TEXT: TEXT as one single-quoted tmux argument.
tmux_quote() {
  local q=${1//\'/\'\\\'\'}
  printf "'%s'" "$q"
}

# screen PANE: the pane's 25 rows into SCREEN (text only), joined into SCREEN_TEXT.
screen() {
  ctl capture-pane -p -t "$1" || return 1
  SCREEN=("${REPLY_LINES[@]}")
  local IFS=$'\n'
  SCREEN_TEXT="${SCREEN[*]}"
}

# wait_until PANE CHECK [TIMEOUT_MS]: polls the pane about every millisecond until the shell
# function CHECK (which reads SCREEN) succeeds; status 1 on timeout. SEEN_US is then the
# moment the screen became right, in microseconds: the middle between the start of the last
# capture that failed and the start of the one that succeeded.
wait_until() {
  local pane=$1 check=$2 timeout=${3:-10000} start before=""
  local end=$((${EPOCHREALTIME/./} + timeout * 1000))
  while :; do
    start=${EPOCHREALTIME/./}
    if screen "$pane" && "$check"; then
      SEEN_US=$(((${before:-$start} + start) / 2))
      return 0
    fi
    before=$start
    ((start > end)) && return 1
    read -rt 0.0005 -u "$sleep_fd" || true
  done
}

# A descriptor that never delivers, for sub-millisecond pauses without forking sleep; the
# caller ends sleep_pid when done.
exec {sleep_fd}< <(exec sleep 100000)
sleep_pid=$!

# file_size FILE: its size in bytes, 0 while it does not exist.
file_size() {
  if [ -e "$1" ]; then stat -c %s "$1"; else echo 0; fi
}

# settle PANE FILE: waits until neither the pane's text nor FILE has changed for 300 ms.
settle() {
  local pane=$1 file=$2 last="" size=-1 quiet=0 now
  local end=$((${EPOCHREALTIME/./} + 10000000))
  while ((quiet < 30)); do
    screen "$pane"
    now=$(file_size "$file")
    if [[ $SCREEN_TEXT == "$last" && $now == "$size" ]]; then
      quiet=$((quiet + 1))
    else
      quiet=0
      last=$SCREEN_TEXT
      size=$now
    fi
    if ((${EPOCHREALTIME/./} > end)); then
      echo "bench/run: pane $pane did not settle" >&2
      return 1
    fi
    read -rt 0.01 -u "$sleep_fd" || true
  done
}
