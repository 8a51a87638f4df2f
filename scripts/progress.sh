# Sourced by the scripts that run long steps with their output in a log file.
#
# run_logged LABEL LOG COMMAND...: runs COMMAND with standard output and error in LOG (standard
# input closed) and, while it runs, prints a line every 10 s: LABEL, the time so far and the
# log's last line (a build's step, a test's result, the fuzzer's status). Returns COMMAND's
# status.
run_logged() {
  local label=$1 log=$2
  shift 2
  mkdir -p "$(dirname "$log")"
  "$@" >"$log" 2>&1 </dev/null &
  local pid=$! start=$SECONDS next=$((SECONDS + 10)) last
  while kill -0 "$pid" 2>/dev/null; do
    sleep 0.2
    if [ $SECONDS -ge $next ] && kill -0 "$pid" 2>/dev/null; then
      # Progress lines may end in carriage returns; colour codes stay out of the console.
      last=$(tail -c 4000 "$log" | tr '\r' '\n' | sed 's/\x1b\[[0-9;]*[A-Za-z]//g' |
             grep -v '^[[:space:]]*$' | tail -n 1 | tr '\t' ' ' | sed 's/^ *//' | cut -c 1-110 ||
             true)
      echo "  $label: $((SECONDS - start)) s${last:+ | $last}"
      next=$((next + 10))
    fi
  done
  wait "$pid"
}
