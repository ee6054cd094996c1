# Sourced by the end-to-end scripts that talk to the engine through a pipe
# with pauses and waits; they define velto and fail() and work in their own
# directory.

# run NAME LINE...: the lines go to the engine; a line "@S" waits S seconds
# instead, "?[N:]PATTERN" waits (at most 30 s) until the engine has printed
# a line (N lines) matching it, and "!LINE" sends LINE and starts a
# stopwatch that the next wait reads into waited_ms.  Input ends after the
# last line; out.txt holds everything the engine printed.
run() {
  local name=$1
  shift
  rm -f in.fifo
  mkfifo in.fifo
  timeout 60 "$velto" < in.fifo > out.txt &
  local engine=$!
  exec 3> in.fifo
  local mark=""
  for line in "$@"; do
    case $line in
      @*) sleep "${line#@}" ;;
      \!*) printf '%s\n' "${line#!}" >&3; mark=$(date +%s%N) ;;
      \?*)
        wait_output "${line#?}"
        [ -n "$mark" ] && waited_ms=$(( ($(date +%s%N) - mark) / 1000000 )) && mark="" ;;
      *) printf '%s\n' "$line" >&3 ;;
    esac
  done
  exec 3>&-
  wait $engine
  local status=$?
  [ $status -eq 0 ] || fail "$name: exit status $status"
}
# wait_output [N:]PATTERN: until N lines (default 1) match, at most 30 s.
wait_output() {
  local want=1 pattern=$1
  [[ $pattern =~ ^([0-9]+):(.*)$ ]] && want=${BASH_REMATCH[1]} pattern=${BASH_REMATCH[2]}
  for _ in $(seq 3000); do
    [ "$(grep -c -- "$pattern" out.txt)" -ge "$want" ] && return
    sleep 0.01
  done
}
