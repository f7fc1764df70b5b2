// Makes a fleet of logs (two sites, two targets, three days, losses, probes
// stamped 00:00:00 at the end and at the start of a day's file), reads it with
// ombrilo-report and with docs/fleet.md's query in DuckDB, and checks that
// they agree: probes, losses and the 95th percentile per site, target and
// day; p50, p95 and p99 per site and target (the same query without the day).
//   node fleet_check.mjs <ombrilo-report> <query.sql> <scratch folder>
// with @duckdb/node-api installed under $OMBRILO_NODE_PREFIX (npm install --prefix).
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';

const require = createRequire(join(process.env.OMBRILO_NODE_PREFIX ?? '.', 'package.json'));
const { DuckDBInstance } = require('@duckdb/node-api');

const [reportProgram, queryFile, folder] = process.argv.slice(2);
let seed = 7;
const random = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
const two = (n) => String(n).padStart(2, '0');
for (const site of ['shanghai', 'berlin']) {
  mkdirSync(join(folder, 'fleet', site, 'log'), { recursive: true });
  for (const target of ['192_168_1_1', '223_5_5_5']) {
    for (const day of [13, 14, 15]) {
      // The 14th's probe on the stroke of midnight is in the 13th's file; the
      // 15th's is its own first line.
      let csv = 'Timestamp,Latency_ms\n' + (day === 15 ? '00:00:00,7.00\n' : '');
      for (let second = 3; second < 86400; second += 3 * (1 + Math.floor(random() * 20))) {
        const lost = random() < 0.05;
        const latency = lost ? '-1.00' : `${1 + Math.floor(random() * 300)}.00`;
        csv += `${two(Math.floor(second / 3600))}:${two(Math.floor(second / 60) % 60)}:` +
               `${two(second % 60)},${latency}\n`;
      }
      if (day === 13) csv += '00:00:00,42.00\n';
      writeFileSync(join(folder, 'fleet', site, 'log', `ping_${target}_2026_12_${day}.csv`), csv);
    }
  }
}
process.chdir(folder);
execFileSync(reportProgram, ['--json', 'report.json', '--out', 'report.html', 'fleet/shanghai/log',
                             'fleet/berlin/log'], { stdio: 'ignore' });
const reportFile = 'report.json';
const query = readFileSync(queryFile, 'utf8');
// Per series: the same query, grouped without the day.
const whole = query.replace('GROUP BY ALL', 'GROUP BY site, target')
                  .replace('SELECT site, target, day, count', 'SELECT site, target, count')
                  .replace('SELECT site, target, day, probes', 'SELECT site, target, probes')
                  .replace('ORDER BY site, target, day', 'ORDER BY site, target');
const connection = await (await DuckDBInstance.create(':memory:')).connect();
const rows = async (sql) => (await connection.runAndReadAll(sql)).getRowObjectsJson();
const byDay = await rows(query);
const bySeries = await rows(whole);

const report = JSON.parse(readFileSync(reportFile, 'utf8'));
const failures = [];
const same = (what, ours, theirs) => {
  if (Number(ours) !== Number(theirs)) failures.push(`${what}: DuckDB ${ours}, report ${theirs}`);
};
let compared = 0;
for (const series of report.targets) {
  const site = series.folder.split('/').at(-2);  // fleet/<site>/log
  const mine = (row) => row.site === site && row.target === series.fileNameTarget;
  for (const day of series.days) {
    const row = byDay.find((r) => mine(r) && String(r.day) === day.date);
    if (!row) {
      failures.push(`${site} ${series.fileNameTarget} ${day.date}: no row from DuckDB`);
      continue;
    }
    const name = `${site} ${series.fileNameTarget} ${day.date}`;
    same(`${name} probes`, row.probes, day.probes);
    same(`${name} lost`, row.lost, day.lost);
    same(`${name} p95`, row.p95, day.p95);
    ++compared;
  }
  const row = bySeries.find(mine);
  for (const p of ['p50', 'p95', 'p99']) {
    same(`${site} ${series.fileNameTarget} ${p}`, row?.[p], series.latencyMs[p]);
  }
}
if (compared === 0) failures.push('nothing compared');
for (const failure of failures) console.log(failure);
console.log(`${compared} days compared, ${failures.length} differences`);
process.exit(failures.length === 0 ? 0 : 1);
