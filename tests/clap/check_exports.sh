#!/usr/bin/env bash
# A CLAP module's only entry point is clap_entry: anything else it exported
# could clash with the host's or another plug-in's symbols.
set -euo pipefail

module=$1
exported=$(nm -D --defined-only "$module" | awk '{ print $NF }' | sort)

if [ "$exported" != "clap_entry" ]; then
    printf 'expected only clap_entry, %s exports:\n%s\n' "$module" "$exported" >&2
    exit 1
fi

echo "only clap_entry is exported"
