#!/bin/sh
# report_print_and_phone.sh OMBRILO_REPORT MAKE_WEEK_LOGS
# The evidence page of a generated week (three targets, the events that
# matter) on paper and on a phone, in headless Chromium: printed to A4 it
# fits in 6 pages and its text holds the longest outage; at 412 px nothing
# runs off the page, even with a host name of 63 characters. Exits 77 without Chromium or poppler-utils.
set -eu
report_tool=$1
make_week=$2
browser=$(command -v chromium || command -v chromium-browser || true)
missing=""
[ -n "$browser" ] || missing="chromium"
command -v pdftotext >/dev/null 2>&1 && command -v pdfinfo >/dev/null 2>&1 ||
  missing="${missing:+$missing and }pdftotext and pdfinfo (package poppler-utils)"
[ -z "$missing" ] || { echo "SKIPPED: needs $missing" >&2; exit 77; }

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$make_week" "$dir/log"
"$report_tool" --out "$dir/report.html" --json "$dir/figures.json" \
  --label "192.168.1.1=Router / 路由器" --utc-offset +08:00 "$dir/log" >/dev/null

set -- --headless --no-sandbox --disable-gpu --no-first-run --disable-background-networking \
  --disable-component-update --disable-sync --disable-quic --user-data-dir="$dir/profile"
"$browser" "$@" --no-pdf-header-footer --print-to-pdf="$dir/report.pdf" "file://$dir/report.html" \
  >/dev/null 2>&1
cat >"$dir/phone.html" <<'HTML'
<!DOCTYPE html><html><body style="margin:0">
<iframe id="page" src="report.html" style="width:412px;height:3000px;border:0"></iframe><pre id="result">pending</pre>
<script>
document.getElementById('page').addEventListener('load', function () {
  var doc = this.contentDocument;
  document.getElementById('result').textContent = 'scrollWidth=' + doc.documentElement.scrollWidth;
});
</script></body></html>
HTML
"$browser" "$@" --allow-file-access-from-files --virtual-time-budget=10000 \
  --dump-dom "file://$dir/phone.html" >"$dir/phone.txt" 2>/dev/null

# A legal host name of 63 characters, with an outage: its name in the
# headline and the headings must wrap at 412 px.
long=abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyza
mkdir -p "$dir/long/log"
printf 'Timestamp,Latency_ms\n10:00:00,5.00\n10:00:03,-1.00\n10:00:06,-1.00\n10:00:09,-1.00\n10:00:12,5.00\n' \
  >"$dir/long/log/ping_${long}_2026_03_07.csv"
"$report_tool" --out "$dir/long/report.html" "$dir/long/log" >/dev/null
sed 's/report.html/long\/report.html/' "$dir/phone.html" >"$dir/phone-long.html"
"$browser" "$@" --allow-file-access-from-files --virtual-time-budget=10000 \
  --dump-dom "file://$dir/phone-long.html" >"$dir/phone-long.txt" 2>/dev/null

failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }
pages=$(pdfinfo "$dir/report.pdf" | sed -n 's/^Pages: *//p')
size=$(pdfinfo "$dir/report.pdf" | sed -n 's/^Page size: *//p')
case "$size" in *"(A4)"*) ;; *) fail "the print is not A4: $size" ;; esac
[ -n "$pages" ] && [ "$pages" -le 6 ] || fail "the print takes $pages pages (at most 6)"
pdftotext -layout "$dir/report.pdf" "$dir/report.txt"
grep -q "2026-03-07 21:05:00" "$dir/report.txt" || fail "the print does not hold the longest outage"
grep -q "Page 1 / $pages" "$dir/report.txt" || fail "the pages are not numbered"
width=$(sed -n 's/.*scrollWidth=\([0-9]*\).*/\1/p' "$dir/phone.txt")
[ -n "$width" ] && [ "$width" -le 412 ] || fail "at 412 px the page is $width px wide"
long_width=$(sed -n 's/.*scrollWidth=\([0-9]*\).*/\1/p' "$dir/phone-long.txt")
[ -n "$long_width" ] && [ "$long_width" -le 412 ] ||
  fail "at 412 px the page of a 63-character host name is $long_width px wide"
html_size=$(wc -c <"$dir/report.html")
# OMBRILO_KEEP_SHOTS=DIR keeps the print, the page and how it looks on a screen and a phone.
if [ -n "${OMBRILO_KEEP_SHOTS:-}" ]; then
  "$browser" "$@" --window-size=1280,2000 --screenshot="$OMBRILO_KEEP_SHOTS/wide.png" \
    "file://$dir/report.html" >/dev/null 2>&1
  "$browser" "$@" --window-size=412,2000 --screenshot="$OMBRILO_KEEP_SHOTS/phone.png" \
    "file://$dir/report.html" >/dev/null 2>&1
  cp "$dir/report.pdf" "$dir/report.html" "$OMBRILO_KEEP_SHOTS/"
fi
[ "$failed" = 0 ] || exit 1
echo "the week: $pages A4 page(s), HTML $html_size bytes, $width px wide at 412 px"
