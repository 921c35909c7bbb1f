#!/usr/bin/env bash
# Runs one fuzz harness for a bounded time: every corpus input first (the reproducers of mended faults
# among them), then new inputs. New inputs and crash reproducers go to the work folder.
# Usage: run.sh <harness> <corpus folder> <work folder> <seconds>
set -euo pipefail
harness="$1" corpus="$2" work="$3" seconds="$4"
mkdir -p "$work/new" "$work/crashes"
# -rss_limit_mb and -timeout bound one input; the total time bounds the run.
exec "$harness" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
  -print_final_stats=1 -artifact_prefix="$work/crashes/" "$work/new" "$corpus"
