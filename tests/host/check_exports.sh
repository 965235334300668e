#!/bin/sh
# Fails unless the module's dynamic symbol table defines NIMBPluginMain only.
set -eu
module=$1
symbols=$(nm -D --defined-only "$module" | awk '{print $NF}' | sort -u)
if [ "$symbols" != "NIMBPluginMain" ]; then
    echo "expected only NIMBPluginMain, found:" >&2
    echo "$symbols" >&2
    exit 1
fi
