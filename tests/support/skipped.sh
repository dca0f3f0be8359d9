#!/bin/sh
# Lists the test cases of the last ctest run in build tree $1 that skipped,
# each with the reason it gave (the line after GTEST_SKIP's "Skipped").
log="$1/Testing/Temporary/LastTest.log"
[ -f "$log" ] || exit 0
awk '/: Skipped$/ { getline why }
     /^\[  SKIPPED \] [^ ]+ \(/ { print "Skipped " $4 ": " why; why = "" }' "$log" | sort
