#!/bin/sh
# Two Escape taps, each pressed and released while the explorer is stopped, so that both halves
# reach it in one poll as on a busy machine: the first must clear the typed search, the second end
# the program with status 0. Runs under xvfb-run; $1 is zorvelExplorer.
set -u
exe=$1
home=$(mktemp -d)
HOME=$home ZORVEL_API_BASE=http://127.0.0.1:9 "$exe" &
pid=$!
# The shell reaps the explorer as soon as it ends, and its pid may then name another process: every
# signal goes only to the process with the explorer's start time, and never to its zombie.
proc_stat() { sed 's/.*) //' /proc/$pid/stat 2>/dev/null; }  # state first, start time 20th
started=$(proc_stat | cut -d' ' -f20)
alive() {
    set -- $(proc_stat | cut -d' ' -f1,20)
    [ "${2-}" = "$started" ] && [ "${1-}" != Z ]
}
trap 'alive && kill -9 $pid; rm -rf "$home"' EXIT

tap() {
    alive || return
    kill -STOP $pid
    xdotool key "$1"
    sleep 0.3  # the X server has both events queued for the stopped client
    kill -CONT $pid
}

if ! timeout 30 xdotool search --sync --onlyvisible --name '^zorvel$' >/dev/null; then
    echo "the window did not appear"
    exit 1
fi
sleep 1
xdotool key d  # type-ahead starts the search
sleep 1
tap Escape
sleep 1
if ! alive; then
    echo "the first Escape ended the explorer: it should have cleared the search"
    exit 1
fi
tap Escape
for _ in $(seq 100); do alive || break; sleep 0.1; done
if alive; then
    echo "the explorer is still open: an Escape tap was lost"
    exit 1
fi
wait $pid
status=$?
echo "exit status $status"
test $status -eq 0
