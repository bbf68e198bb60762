#!/usr/bin/env bash
# Runs pages_test.mjs when its browser and npm packages are there; exit 77 (skipped) otherwise,
# unless ECHO_TEST_BROWSER_REQUIRED is set.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
if [ ! -d "$here/node_modules/playwright-core" ] || [ ! -x /usr/bin/chromium ] || ! command -v node >/dev/null; then
    echo "pages test: needs node, /usr/bin/chromium and tests/web/node_modules (scripts/setup.sh installs them)"
    [ -n "${ECHO_TEST_BROWSER_REQUIRED:-}" ] && exit 1
    exit 77
fi
exec node "$here/pages_test.mjs" "$@"
