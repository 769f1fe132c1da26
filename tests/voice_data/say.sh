#!/usr/bin/env bash
# Synthesises a reading with Festival (voice festvox-us-slt-hts) and reports
# when each written word ends, from Festival's own utterance structure.
#
#   say.sh TEXT OUT.wav [SPEED [PITCH [VOICE]]]  -> OUT.wav (16-bit mono RIFF) and, on
#                            stdout, one JSON line per written word: {"word": "...", "end_ms": N}
# SPEED (default 1) reads faster (1.4) or slower (0.8); PITCH (default 0) moves
# the voice up or down by that many half tones. VOICE names another Festival
# voice (kal_diphone); speed and pitch are the HTS voices' settings only.
set -euo pipefail
text=$1 out=$2 speed=${3:-1} pitch=${4:-0} voice=${5:-cmu_us_slt_arctic_hts}
[[ $voice =~ ^[a-z0-9_]+$ ]] || { echo "say.sh: not a voice name: $voice" >&2; exit 2; }
hts_settings=""
[[ $voice == *_hts ]] && hts_settings="(set! hts_engine_params (append hts_engine_params '((\"-r\" $speed) (\"-fm\" $pitch))))"
scheme=$(mktemp --suffix=.scm)
trap 'rm -f "$scheme"' EXIT
# Scheme string literal: backslashes and double quotes escaped.
quoted=$(printf '%s' "$text" | sed -e 's/\\/\\\\/g' -e 's/"/\\"/g')
out_quoted=$(printf '%s' "$out" | sed -e 's/\\/\\\\/g' -e 's/"/\\"/g')
cat > "$scheme" <<SCM
(voice_$voice)
$hts_settings
(set! utt (utt.synth (Utterance Text "$quoted")))
(utt.save.wave utt "$out_quoted" 'riff)
;; One line per spoken word with its written token; a token ("25") spoken
;; as several words ends with its last one.
(mapcar
  (lambda (w)
    (let ((token (item.parent (item.relation w 'Token))))
      (format t "%s\t%s\t%d\n" (item.feat token "id") (item.name token)
              (nint (* 1000 (item.feat w "word_end"))))))
  (utt.relation.items utt 'Word))
SCM
festival -b "$scheme" | python3 -c '
import json, sys
rows = [line.rstrip("\n").split("\t") for line in sys.stdin if line.count("\t") == 2]
for i, (tid, word, end) in enumerate(rows):
    if i + 1 == len(rows) or rows[i + 1][0] != tid:
        print(json.dumps({"word": word, "end_ms": int(end)}))
'
