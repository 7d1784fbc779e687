#!/usr/bin/env bash
# Runs Steinberg's VST3 validator on a bundle. The plug-in has one program with
# an empty name, which the validator's "Scan Programs" check reports as a
# failure; that one is expected, any other failure fails this test. Further
# arguments go to the validator (-e: its extensive tests).
set -u
validator=$1
bundle=$2
shift 2

[ -x "$validator" ] || { echo "validator not found: $validator (run scripts/bootstrap)"; exit 1; }
[ -d "$bundle" ] || { echo "bundle not found: $bundle"; exit 1; }

log=$(mktemp)
trap 'rm -f "$log"' EXIT
"$validator" "$@" "$bundle" >"$log" 2>&1
status=$?

failed=$(awk '/^\[[^]]+\]$/ && !/Succeeded|Failed/ { name = substr($0, 2, length($0) - 2) }
              /^\[XXXXXXX Failed\]$/ { print name }' "$log")
summary=$(grep -E '^Result: [0-9]+ tests passed, [0-9]+ tests failed' "$log" | tail -1)

echo "$summary"
if [ -z "$summary" ]; then
    cat "$log"
    echo "validator did not finish (exit $status)"
    exit 1
fi
if [ "$failed" != "Scan Programs" ]; then
    cat "$log"
    echo "unexpected validator failures: ${failed:-none}"
    exit 1
fi
echo "only the expected failure: Scan Programs (the single program has no name)"
