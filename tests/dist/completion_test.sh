#!/usr/bin/env bash
# Completes tavelin-cli command lines with the installed bash-completion and the built program.
# Usage: completion_test.sh COMPLETION_FILE BIN_DIR. Exits 77 (skipped) without bash-completion.
set -uo pipefail
completion=$1
export PATH="$2:$PATH"
library=/usr/share/bash-completion/bash_completion
[[ -r $library ]] || { echo "skipped: no $library (scripts/install-deps installs it)"; exit 77; }
# shellcheck source=/dev/null
source "$library"
# shellcheck source=/dev/null
source "$completion"
compopt() { :; }  # only means something inside a real completion

# What bash offers for LINE, the cursor at its end: COMPREPLY, one a line.
offers() {
  local line=$1
  COMP_LINE=$line
  COMP_POINT=${#line}
  read -a COMP_WORDS <<<"$line"  # "A\ B" is one word, then written back as bash keeps it
  COMP_WORDS=("${COMP_WORDS[@]// /\\ }")
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _tavelin_cli tavelin-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}"
}

failures=0
# LINE | what the offers must include (one a word) | what they must not include
while IFS='|' read -r line want avoid; do
  [[ -z $line || $line == \#* ]] && continue
  got=$(offers "$line")
  for w in $want; do
    grep -qxF -- "${w//+/ }" <<<"$got" || { echo "FAIL: '$line' does not offer '${w//+/ }'; offers: $(echo $got)"; failures=$((failures + 1)); }
  done
  for w in $avoid; do
    grep -qxF -- "$w" <<<"$got" && { echo "FAIL: '$line' offers '$w'"; failures=$((failures + 1)); }
  done
done <<'CASES'
tavelin-cli |render download clear inspect ports|--help
tavelin-cli d|download|clear
tavelin-cli --v|--version|
tavelin-cli download --ch|--charset|--port
tavelin-cli download --charset |big5 gb japanese korean|--port
tavelin-cli download --charset=k|korean|big5
tavelin-cli render --size |16 24|
tavelin-cli download --baud |9600 115200|
tavelin-cli download --style bold,it|bold,italic|italic
tavelin-cli clear -|--port --yes|--charset
tavelin-cli clear --port |LPT1 COM1 COM4 LPT2 USB|--yes
tavelin-cli clear --port CO|COM1 COM2 COM3 COM4|LPT1
tavelin-cli download --font AR\ PL\ UMing\ T|AR+PL+UMing+TW|
tavelin-cli ports --|--names|
CASES

((failures == 0)) || { echo "$failures failure(s)"; exit 1; }
echo "completion ok"
