#!/bin/bash
# Every line `ctest -N` prints for a test fits in 100 columns, so a case's name says what it
# checks rather than carrying its parameter's bytes.
set -euo pipefail
ctest=$1
build=$2
listing=$("$ctest" --test-dir "$build" -N)
# The listing must hold this check itself, or an empty one would pass.
if ! grep -qE '^ *Test +#[0-9]+: ctest_names\.fit_in_100_columns$' <<<"$listing"; then
    echo "ctest -N did not list this check:"
    echo "$listing"
    exit 1
fi
long=$(awk '/^ *Test +#[0-9]+:/ && length($0) > 100' <<<"$listing")
if [ -n "$long" ]; then
    echo "test lines longer than 100 columns:"
    echo "$long"
    exit 1
fi
