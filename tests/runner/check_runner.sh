#!/usr/bin/env bash
# Checks what run_case.sh prints for a failing case. Each folder beside this
# script is an end-to-end case whose expected files are wrong on purpose,
# with `report`, the exact report run_case.sh must print for it, with exit
# status 1: the lines that differ, and a byte dump where they only look alike.
#
# Usage: check_runner.sh CASE ZELK ZELKAD
set -u
here=$(cd "$(dirname "$0")" && pwd)
case_dir=$1
got=$(mktemp)
trap 'rm -f "$got"' EXIT
bash "$here/../run_case.sh" "$case_dir" "$2" "$3" >"$got"
status=$?
fail=0
if [ $status != 1 ]; then
  echo "run_case.sh ended with status $status, not 1"
  fail=1
fi
if ! cmp -s "$case_dir/report" "$got"; then
  echo "run_case.sh's report differs from $case_dir/report (- expected, + actual):"
  diff -a -u --label report --label actual "$case_dir/report" "$got"
  fail=1
fi
exit $fail
