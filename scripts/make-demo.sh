#!/usr/bin/env bash
# Makes demo/demo.wav, the recording the README runs veltrask on: two seconds
# of a quiet room, a spoken sentence, and six seconds of the room again, as
# 16 kHz mono 16-bit PCM. Needs espeak-ng and sox (Debian packages).
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

espeak-ng -s 150 -w "$work/speech.wav" \
  "Veltrask finds the speech in a recording. It measures every tenth of a second, takes the most common level as silence, and reports where the speech begins and ends."
sox "$work/speech.wav" -r 16000 -c 1 -b 16 "$work/speech16.wav" gain -n -3
sox -n -r 16000 -c 1 -b 16 "$work/before.wav" synth 2 pinknoise vol 0.004
sox -n -r 16000 -c 1 -b 16 "$work/after.wav" synth 6 pinknoise vol 0.004
sox "$work/before.wav" "$work/speech16.wav" "$work/after.wav" "$work/joined.wav"
# A quiet room under the speech too, so the pauses between words are not digital silence.
len=$(soxi -D "$work/joined.wav")
sox -n -r 16000 -c 1 -b 16 "$work/room.wav" synth "$len" pinknoise vol 0.004
sox -m "$work/joined.wav" "$work/room.wav" -b 16 demo/demo.wav
echo "wrote demo/demo.wav ($(soxi -D demo/demo.wav) s)"
