#!/usr/bin/env bash
# A private PulseAudio server whose default source is the monitor of a null
# sink "virtmic": whatever paplay plays into it, a capturing program hears.
# Nothing of the user's own sound set-up is touched.
#
#   virtual_mic.sh start DIR   starts it; prints the environment to use (KEY=VALUE lines)
#   virtual_mic.sh stop DIR    stops it
#
# The server must not outlive the test that started it, however that test
# ends (an abort or kill -9 runs no clean-up). So a test passes a lifeline as
# file descriptor 3: the read end of a pipe whose write end only the test
# holds. A guard process owns the server and ends it when the lifeline reads
# end of file, which happens when the test closes it or dies. Without a
# lifeline the server lives until "stop".
set -euo pipefail
action=$1 dir=$2
case "$action" in
  start)
    mkdir -p "$dir/runtime" "$dir/home"
    chmod 700 "$dir/runtime"
    env=(XDG_RUNTIME_DIR="$dir/runtime" PULSE_RUNTIME_PATH="$dir/runtime" HOME="$dir/home"
         PULSE_SERVER="unix:$dir/runtime/native")
    lifeline=false
    { true <&3; } 2> /dev/null && lifeline=true
    # As root PulseAudio warns but runs in this per-user mode.
    (
      env "${env[@]}" pulseaudio --daemonize=no --exit-idle-time=-1 -n --disable-shm=yes \
        --load="module-null-sink sink_name=virtmic rate=48000" \
        --load="module-native-protocol-unix auth-anonymous=1" 3<&- > "$dir/pulseaudio.log" 2>&1 &
      server=$!
      echo "$server" > "$dir/pid"
      if $lifeline; then
        cat <&3 > /dev/null || true
        # The server is this shell's child: until waited for, its number is not reused.
        kill "$server" 2> /dev/null || true
      fi
      wait "$server" || true
    ) > /dev/null 2>&1 &
    $lifeline && exec 3<&-
    for _ in $(seq 50); do
      [ -s "$dir/pid" ] && env "${env[@]}" pactl info > /dev/null 2>&1 && break
      sleep 0.1
    done
    env "${env[@]}" pactl set-default-sink virtmic
    env "${env[@]}" pactl set-default-source virtmic.monitor
    printf '%s\n' "${env[@]}"
    ;;
  stop)
    [ -f "$dir/pid" ] || exit 0
    server=$(cat "$dir/pid")
    kill "$server" 2> /dev/null || exit 0
    # The server writes into DIR until it has ended, and callers remove DIR
    # next: wait for it (up to 5 s; an ended server left unreaped by its guard
    # writes nothing more).
    for _ in $(seq 100); do
      grep -qs '^State:[[:space:]]*[^Z]' "/proc/$server/status" || break
      sleep 0.05
    done
    ;;
esac
