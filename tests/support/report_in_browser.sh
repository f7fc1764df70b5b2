#!/bin/sh
# report_in_browser.sh OMBRILO_REPORT LOG_DIRECTORY
# Makes the report page of a log directory and loads it in headless Chromium:
# the page must log no console error, its charts must have a size, and its
# text must hold the figures that --json gives. Exits 77 without Chromium.
set -eu
report_tool=$1
logs=$2
browser=$(command -v chromium || command -v chromium-browser || true)
[ -n "$browser" ] || { echo "SKIPPED: needs chromium" >&2; exit 77; }

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$report_tool" --out "$dir/report.html" --json "$dir/figures.json" "$logs" >/dev/null

# A test page around the report reads what Chromium laid out (the report itself runs no script).
cat >"$dir/check.html" <<'HTML'
<!DOCTYPE html><html><body>
<iframe id="page" src="report.html" style="width:1200px;height:4000px"></iframe><pre id="result">pending</pre>
<script>
document.getElementById('page').addEventListener('load', function () {
  var doc = this.contentDocument, sizes = [], svgs = doc.querySelectorAll('svg');
  for (var i = 0; i < svgs.length; i++) {
    var box = svgs[i].getBoundingClientRect();
    sizes.push(Math.round(box.width) + 'x' + Math.round(box.height));
  }
  document.getElementById('result').textContent =
      'svgs=' + svgs.length + '\nsizes=' + sizes.join(' ') + '\ntext=' + doc.body.innerText.replace(/\s+/g, ' ');
});
</script></body></html>
HTML

set -- --headless --no-sandbox --disable-gpu --no-first-run --disable-background-networking \
  --disable-component-update --disable-sync --disable-quic --user-data-dir="$dir/profile"
"$browser" "$@" --allow-file-access-from-files --enable-logging=stderr --v=0 --virtual-time-budget=10000 \
  --dump-dom "file://$dir/check.html" >"$dir/dom.txt" 2>"$dir/console.txt"
"$browser" "$@" --window-size=1200,2400 --screenshot="$dir/shot.png" "file://$dir/report.html" \
  >/dev/null 2>&1

failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }
grep -q 'svgs=' "$dir/dom.txt" || fail "the page did not load: $(head -c 300 "$dir/dom.txt")"
if grep 'CONSOLE' "$dir/console.txt" | grep -q 'report.html'; then
  fail "console messages from the page: $(grep CONSOLE "$dir/console.txt" | head -5)"
fi
sizes=$(sed -n 's/^sizes=//p' "$dir/dom.txt")
[ -n "$sizes" ] || fail "no SVG in the page"
for size in $sizes; do
  case "$size" in 0x*|*x0) fail "an SVG has no size ($size)" ;; esac
done
text=$(sed -n 's/^text=//p' "$dir/dom.txt")
# Each target's probe count and loss, as the JSON gives them, must be on the page.
for probes in $(sed -n 's/^ *"probes": \([0-9]*\),$/\1/p' "$dir/figures.json"); do
  echo "$text" | grep -q "Probes / 探测次数 $probes" || fail "probe count $probes not on the page"
done
for loss in $(sed -n 's/^ *"lossPercent": \([0-9.]*\),$/\1/p' "$dir/figures.json"); do
  shown=$(printf '%.2f %%' "$loss")
  echo "$text" | grep -q "Loss / 丢包率 $shown" || fail "loss $shown not on the page"
done
[ -s "$dir/shot.png" ] && [ "$(wc -c <"$dir/shot.png")" -gt 20000 ] || fail "the screenshot is empty"

[ "$failed" = 0 ] || exit 1
echo "report page checked in $("$browser" --version 2>/dev/null | head -1): $(echo "$sizes" | wc -w) charts"
