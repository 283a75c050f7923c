#!/usr/bin/env bash
# Builds and runs the fuzz programs: see fuzz/run.sh.
exec "$(dirname "$0")/../fuzz/run.sh" "$@"
