#!/bin/sh
# docs/fleet.md's DuckDB query over a generated fleet of logs gives the
# report's figures (fleet_check.mjs). Needs node and the npm package
# @duckdb/node-api, installed with
#   npm install --prefix build/npm @duckdb/node-api
# Usage: fleet_test.sh OMBRILO_REPORT_BINARY [NODE_PREFIX]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
report=$1
prefix=${2:-$here/../../build/npm}
if ! command -v node >/dev/null 2>&1; then
  echo "SKIPPED: needs node (package nodejs) and @duckdb/node-api (npm)"
  exit 77
fi
if [ ! -d "$prefix/node_modules/@duckdb/node-api" ]; then
  echo "SKIPPED: needs @duckdb/node-api (npm install --prefix build/npm @duckdb/node-api)"
  exit 77
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
OMBRILO_NODE_PREFIX=$prefix node "$here/fleet_check.mjs" "$report" "$here/fleet_query.sql" "$scratch"
