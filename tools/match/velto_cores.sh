#!/bin/bash
# velto_cores.sh - runs Velto as an XBoard engine whose threads stay N
# whatever the GUI allows: every "cores M" line the GUI sends becomes
# "cores N".  For matches of Velto with more threads against Velto with
# fewer under one xboard, whose -smpCores reaches both engines.
#
# usage: velto_cores.sh N VELTO [ARGS...]   (as xboard's -fcp or -scp)
set -u
[ $# -ge 2 ] || { sed -n '2,7p' "$0" | sed 's/^# \{0,1\}//'; exit 2; }
threads=$1 velto=$2
shift 2
[[ "$threads" =~ ^[1-9][0-9]*$ ]] || { echo "velto_cores: N must be a positive number" >&2; exit 2; }
sed -u "s/^cores .*/cores $threads/" | "$velto" "$@"
