# shellcheck shell=bash
# What the session scripts share: sourced, never run, by with-wayland-session and
# with-kde-session, and for its first part by with-x11-session. Messages carry the sourcing
# script's name.
#
# The first two run their session as another user, who may not read the folder the build lives
# in: each re-runs itself as that user from a copy in the session's folder, so this file is
# copied there beside it (stage_session_files), and every script sources it from its own folder.
# Those two set `self`, the script's absolute path, before sourcing it.

script="${0##*/}"
session_common="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/$(basename "${BASH_SOURCE[0]}")"

fail() {
  echo "$script: $*" >&2
  exit 90
}

# Waits up to $1 tenths of a second for the command after it to succeed.
wait_for() {
  local tries="$1" i
  shift
  for ((i = 0; i < tries; i++)); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

# The script's own children in pids[], the last started first, each ended and waited for.
stop_children() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null
    wait "${pids[i]}" 2>/dev/null
  done
}

# --- Teardown, shared by the script and its watcher --------------------------------------------

# Ends every process of the session's group, copies the artefacts out and removes the session's
# folder. Does nothing once the folder is gone, so that the script and its watcher may both call it.
teardown() {
  local workdir="$1" artifacts="$2" leader i
  [ -d "$workdir" ] || return 0
  leader="$(cat "$workdir/leader" 2>/dev/null)"
  if [ -n "$leader" ]; then
    kill -TERM -- "-$leader" 2>/dev/null
    # The session's leader started a session of its own; what is left of it but zombies the
    # machine's init has still to reap is alive.
    for ((i = 0; i < 100; i++)); do
      ps -o stat= --sid "$leader" 2>/dev/null | grep -qv '^Z' || break
      sleep 0.1
    done
    kill -KILL -- "-$leader" 2>/dev/null
  fi
  if [ -n "$artifacts" ] && [ -n "$(ls -A "$workdir/artifacts" 2>/dev/null)" ]; then
    mkdir -p "$artifacts" && cp -r "$workdir/artifacts/." "$artifacts/" ||
      echo "$script: cannot copy the artefacts to $artifacts" >&2
  fi
  rm -rf "$workdir"
}

# The watcher (`SCRIPT --watch PID WORKDIR ARTIFACTS`): started outside the script's process tree
# by launch_session, it outlives a script killed with SIGKILL and then ends the session the
# script could not.
watch_session() {
  while [ -d "/proc/$1" ] && [ -d "$2" ]; do sleep 0.5; done
  teardown "$2" "$3"
  exit 0
}

# --- The session, run as the session's user ------------------------------------------------------

log_tail() {
  local f
  for f in "$@"; do
    [ -s "$f" ] && { echo "--- $(basename "$f"):" >&2; tail -n 20 "$f" >&2; }
  done
}

session_fail() {
  echo "$script: $*" >&2
  log_tail "$logs"/*.log
  exit 90
}

# Makes the session's folders under $1 and a home of its own in them; the children started
# into pids[] end with the script.
enter_session() {
  workdir="$1"
  logs="$workdir/logs"
  pids=()
  trap 'stop_children' EXIT
  trap 'exit 130' INT TERM
  mkdir -p "$logs" "$workdir/home" && mkdir -m 0700 "$workdir/runtime" ||
    session_fail "cannot make the session's folders"
  export HOME="$workdir/home" XDG_RUNTIME_DIR="$workdir/runtime"
  export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
  export XDG_CACHE_HOME="$HOME/.cache" XDG_STATE_HOME="$HOME/.local/state"
}

# Only these backends of xdg-desktop-portal (the names of their .portal files), whatever else
# the machine has installed.
only_portal_backends() {
  local backend
  export XDG_DESKTOP_PORTAL_DIR="$workdir/portals"
  mkdir -p "$XDG_DESKTOP_PORTAL_DIR"
  for backend in "$@"; do
    cp "/usr/share/xdg-desktop-portal/portals/$backend.portal" "$XDG_DESKTOP_PORTAL_DIR/"
  done
}

bus_has() {
  gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner "$1" | grep -q true
}

# A bus of the session's own; the services it starts on demand inherit this environment.
start_bus() {
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/bus"
  dbus-daemon --session --nofork --address="$DBUS_SESSION_BUS_ADDRESS" >"$logs/dbus.log" 2>&1 &
  pids+=($!)
  wait_for 300 bus_has org.freedesktop.DBus || session_fail "the session bus did not start"
}

# Runs the command in the artefacts folder as the session's last child; exits with its status.
run_command() {
  cd "$workdir/artifacts" || session_fail "cannot enter the artefacts folder"
  "$@" &
  command_pid=$!
  pids+=($command_pid)
  wait "$command_pid"
  exit $?
}

# --- Setting up, as whoever runs the script ------------------------------------------------------

require_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null ||
      fail "$tool is not installed (./scripts/install-deps installs it)"
  done
}

# Run as root (CI), the session runs as the ordinary user $1, created once; run as anyone else,
# as that user. Sets session_user, and as_user to what runs a command as that user.
choose_session_user() {
  session_user="$1"
  as_user=()
  if [ "$(id -u)" -eq 0 ]; then
    if ! id -u "$session_user" >/dev/null 2>&1; then
      useradd -m -s /bin/bash "$session_user" 2>/dev/null ||
        id -u "$session_user" >/dev/null 2>&1 || fail "cannot create the user $session_user"
    fi
    command -v runuser >/dev/null || fail "runuser is not installed"
    as_user=(runuser -u "$session_user" --)
  else
    session_user="$(id -un)"
  fi
}

# The session's folder, /tmp/$1.XXXXXX, torn down when the script ends (its artefacts copied to
# $artifacts). Sets workdir.
make_workdir() {
  workdir="$(mktemp -d "/tmp/$1.XXXXXX")" || fail "cannot make a folder in /tmp"
  chmod 0755 "$workdir"
  trap 'teardown "$workdir" "$artifacts"' EXIT
  trap 'exit 130' INT TERM
  mkdir -p "$workdir/bin" "$workdir/artifacts"
}

# The command's program ($1), the files in copies[] and a sanitized build's suppressions, in the
# session's bin folder, and the script and this file in the session's folder, all where the
# session's user can reach them. Sets program to the path to run.
stage_session_files() {
  local file
  program="$1"
  if [ -f "$program" ]; then
    copies+=("$program")
    program="$workdir/bin/$(basename "$program")"
  fi
  for file in "${copies[@]}"; do
    cp "$file" "$workdir/bin/" || fail "cannot copy $file"
  done
  if [[ "${LSAN_OPTIONS:-}" =~ suppressions=([^:]+) ]] && [ -f "${BASH_REMATCH[1]}" ]; then
    cp "${BASH_REMATCH[1]}" "$workdir/bin/lsan.supp"
    LSAN_OPTIONS="${LSAN_OPTIONS/${BASH_REMATCH[1]}/$workdir/bin/lsan.supp}"
  fi
  cp "${self:?}" "$workdir/$script" || fail "cannot copy $self"
  cp "$session_common" "$workdir/" || fail "cannot copy $session_common"
  chown -R "$session_user:" "$workdir"
}

# Runs `SCRIPT --session COMMAND...` as the session's user from the copy staged in the session's
# folder, in one process group for the whole session whatever its services start (its leader's
# id is the group's), with the watcher beside it; exits with the session's status. What the
# session needs to know comes in the environment the caller gives this function.
launch_session() {
  cd "$workdir" || fail "cannot enter $workdir"
  setsid "${as_user[@]}" bash "$workdir/$script" --session "$@" &
  leader=$!
  echo "$leader" >"$workdir/leader"
  (setsid bash "${self:?}" --watch "$$" "$workdir" "$artifacts" </dev/null >/dev/null 2>&1 &)
  wait "$leader"
  exit $?
}
