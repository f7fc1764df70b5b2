#!/bin/sh
# report_print_and_phone.sh OMBRILO_REPORT MAKE_WEEK_LOGS
# The evidence page of a generated week (three targets, the events that
# matter) on paper and on a phone, in headless Chromium: printed to A4 it
# fits in 6 pages and its text holds the longest outage; at 412 px nothing
# runs off the page, even with a host name of 63 characters. An incident
# with a route picture of 15 hops fits 1280 px and 412 px without scrolling
# sideways, and prints whole. Exits 77 without Chromium or poppler-utils.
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

# An outage with route traces: the baseline reaches the target in 15 hops,
# the outage trace stops after hop 6.
mkdir -p "$dir/route/log"
printf 'Timestamp,Latency_ms\n10:00:00,5.00\n10:00:03,-1.00\n10:00:06,-1.00\n10:00:09,-1.00\n10:00:12,5.00\n' \
  >"$dir/route/log/ping_203_0_113_7_2026_03_07.csv"
trace() {  # trace TIME REASON LAST_ANSWERING_HOP
  echo "trace 2026-03-07 $1 +08:00 $2 target=\"203.0.113.7\" address=\"203.0.113.7\" command=\"traceroute -n -q 1 -w 1 -m 15 203.0.113.7\""
  for hop in $(seq 14); do
    if [ "$hop" -le "$3" ]; then echo "| $hop  198.51.100.$((100 + hop))  1.0 ms"; else echo "| $hop  *"; fi
  done
  if [ "$3" -ge 15 ]; then echo "| 15  203.0.113.7  9.0 ms"; else echo "| 15  *"; fi
  echo "end $1: finished, exit status 0"
}
{ trace 10:00:00 baseline 15; trace 10:00:06 outage 6; } >"$dir/route/log/route_203_0_113_7_2026_03_07.txt"
"$report_tool" --out "$dir/route/report.html" "$dir/route/log" >/dev/null
"$browser" "$@" --no-pdf-header-footer --print-to-pdf="$dir/route/report.pdf" \
  "file://$dir/route/report.html" >/dev/null 2>&1
for width in 1280 412; do
  cat >"$dir/route-$width.html" <<HTML
<!DOCTYPE html><html><body style="margin:0">
<iframe id="page" src="route/report.html" style="width:${width}px;height:3000px;border:0"></iframe><pre id="result">pending</pre>
<script>
document.getElementById('page').addEventListener('load', function () {
  var doc = this.contentDocument, table = doc.querySelector('table.incidents'),
      picture = doc.querySelector('svg.route');
  document.getElementById('result').textContent = 'scrollWidth=' + doc.documentElement.scrollWidth +
      ' tableOverflow=' + (table.parentElement.scrollWidth - table.parentElement.clientWidth) +
      ' picture=' + Math.round(picture.getBoundingClientRect().right);
});
</script></body></html>
HTML
  "$browser" "$@" --allow-file-access-from-files --virtual-time-budget=10000 \
    --dump-dom "file://$dir/route-$width.html" >"$dir/route-$width.txt" 2>/dev/null
done

failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }
for width in 1280 412; do
  result=$(sed -n 's/.*\(scrollWidth=[0-9]* tableOverflow=-*[0-9]* picture=[0-9]*\).*/\1/p' \
    "$dir/route-$width.txt")
  page_width=$(echo "$result" | sed -n 's/.*scrollWidth=\([0-9]*\).*/\1/p')
  overflow=$(echo "$result" | sed -n 's/.*tableOverflow=\(-*[0-9]*\).*/\1/p')
  right=$(echo "$result" | sed -n 's/.*picture=\([0-9]*\).*/\1/p')
  [ -n "$page_width" ] && [ "$page_width" -le "$width" ] && [ "$overflow" -le 1 ] &&
    [ "$right" -le "$width" ] ||
    fail "at $width px the incident table with its route picture does not fit: $result"
done
pdftotext -layout "$dir/route/report.pdf" "$dir/route/report.txt"
grep -q "198.51.100.114" "$dir/route/report.txt" && grep -q "outage 10:00" "$dir/route/report.txt" ||
  fail "the printed route picture is not whole"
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
