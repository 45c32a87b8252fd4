#!/usr/bin/env bash
# Checks vorn2sim's RS-485 network with an independent Modbus master (mbpoll):
# normal replies, an exception for a register the device does not have, a
# silent address, and the tunnel's handshake answer. Exit 77 (skipped) when
# mbpoll is not installed.
set -u
sim=$1
if ! command -v mbpoll > /dev/null; then
  echo "SKIP: mbpoll is not installed (apt-get install mbpoll)"
  exit 77
fi
dir=$(mktemp -d)
"$sim" --pty "$dir/line" --rs485 4,6 --silent-address 6 > "$dir/sim.log" 2>&1 &
pid=$!
trap 'kill $pid 2> /dev/null; wait $pid 2> /dev/null; rm -rf "$dir"' EXIT
for _ in $(seq 100); do [ -e "$dir/line" ] && break; sleep 0.05; done
values=()
poll() { mbpoll -m rtu -b 19200 -P none -0 -1 -o 0.5 "$@" "$dir/line" "${values[@]}" 2>&1; }
fail=0
check() {  # name, expected text, mbpoll arguments...
  local name=$1 want=$2
  shift 2
  local out
  out=$(poll "$@")
  if ! grep -qE -- "$want" <<< "$out"; then
    echo "FAIL: $name: wanted \"$want\" in:"
    echo "$out" | tail -3
    fail=1
  fi
}
check "control block" '\[773\]:\s+0$' -a 4 -r 768 -c 6
check "register 100" "Illegal data address" -a 4 -r 100 -c 2
check "silent address" "timed out" -a 6 -r 768 -c 1
# "SYS" into register 1 (odd count, one padding byte), then the answer.
values=(0x5359 0x5300)
check "tunnel write" "Written 2 references" -a 4 -r 1
values=()
check "handshake answer" '\[1\]:\s+0x53' -a 4 -r 1 -c 9 -t 4:hex
echo "mbpoll peer check: $([ $fail = 0 ] && echo ok || echo failed)"
exit $fail
