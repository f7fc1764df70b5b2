#pragma once

#include <string_view>

namespace ombrilo::report {

// The page's one style sheet: screen, phone (below 600 px) and A4 print.
inline constexpr std::string_view pageStyle = R"(
body{font:14px/1.45 system-ui,-apple-system,"Segoe UI","Microsoft YaHei","PingFang SC",sans-serif;margin:0;color:#1d2430;background:#f6f7f9}
main{max-width:1060px;margin:0 auto;padding:24px}
h1{font-size:24px;margin:0 0 4px}h2{font-size:19px;margin:28px 0 8px;border-bottom:2px solid #d5dae1;padding-bottom:4px}
h3{font-size:15px;margin:18px 0 6px}.note{color:#5b6472;font-size:13px}
h1,h2,.headline,.note{overflow-wrap:anywhere}
.headline{background:#fff;border-left:4px solid #1a56b8;padding:10px 14px;margin:12px 0}.headline p{margin:4px 0}
.scroll{overflow-x:auto;max-width:100%}
table{border-collapse:collapse;background:#fff;margin:6px 0;font-variant-numeric:tabular-nums}
th,td{border:1px solid #d5dae1;padding:3px 8px;text-align:right;white-space:nowrap}th{background:#eef1f5;word-break:keep-all}
td:first-child,th:first-child{text-align:left}td.wrap{white-space:normal;text-align:left;min-width:9em}
.figures{display:flex;flex-wrap:wrap;gap:8px}.figure{background:#fff;border:1px solid #d5dae1;border-radius:6px;padding:6px 10px;min-width:96px}
.figure b{display:block;font-size:18px;white-space:nowrap}
.bad{color:#a50e0e;background:#fde8e6}.warn{color:#8a4b00;background:#fff1d6}.longest{background:#fde8e6}
svg{display:block;background:#fff;border:1px solid #d5dae1;border-radius:4px;max-width:100%;height:auto}
svg text{font:11px system-ui,sans-serif;fill:#5b6472}svg text.caption{font-weight:600;fill:#1d2430}
.legend span{display:inline-block;width:12px;height:12px;vertical-align:-2px;margin:0 4px 0 12px}
.chart{break-inside:avoid;overflow-x:auto}.charts{overflow-x:auto}
pre{white-space:pre-wrap;overflow-wrap:anywhere;font-size:12px;margin:4px 0}.print-only{display:none}
tr.route td{white-space:normal;text-align:left;background:#fafbfc}div.route p{margin:4px 0;overflow-wrap:anywhere}
svg.route{width:100%;max-width:900px;border:none;background:none}svg.route text{font-size:12px}
@media (max-width:600px){main{padding:10px}h1{font-size:20px}.chart svg,.charts svg{max-width:none}
table.incidents,table.incidents tbody,table.incidents tr,table.incidents td{display:block}
table.incidents thead{display:none}table.incidents tr{border:1px solid #d5dae1;margin:6px 0}
table.incidents td{border:none;white-space:normal;text-align:left}
table.incidents td[data-label]::before{content:attr(data-label) ": ";color:#5b6472}}
@media print{
@page{size:A4;margin:16mm 10mm 14mm;@bottom-right{content:"Page " counter(page) " / " counter(pages);font:8pt system-ui,sans-serif;color:#5b6472}}
body{background:#fff;font-size:9pt}main{max-width:none;padding:0}
.no-print,.detail,.repeat,details{display:none}.print-only{display:block}
h2{break-after:avoid;margin-top:14px}h3{break-after:avoid}
svg,.figures,.figure,.chart,tr,.headline{break-inside:avoid}
thead{display:table-header-group}
svg text{font-size:15px}
table{font-size:7.5pt}th,td{padding:1px 4px}
.scroll,.chart,.charts{overflow:visible}th{white-space:normal}td.wrap{min-width:0}.hourly,.hourly+.note{display:none}
p{margin:4px 0}h3{margin:8px 0 4px}
}
)";

}  // namespace ombrilo::report
