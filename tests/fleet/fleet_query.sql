-- Probes, losses and latency percentiles per site, target and day, straight
-- from the monitors' CSV files: fleet/<site>/log/ping_<target>_<YYYY_MM_DD>.csv.
-- A file's lines are taken in their order (DuckDB keeps it): a probe stamped
-- 00:00:00 after the first line of a file came on the stroke of midnight and
-- belongs to the next day, as in the report. Percentiles are nearest-rank
-- over the answered probes, as the report's.
WITH lines AS (
  SELECT filename, Timestamp, Latency_ms AS latency, row_number() OVER () AS line
  FROM read_csv('fleet/*/log/ping_*.csv', filename = true, header = true,
                columns = {'Timestamp': 'VARCHAR', 'Latency_ms': 'DOUBLE'})
),
probes AS (
  SELECT
    regexp_extract(filename, '([^/\\]+)[/\\]log[/\\][^/\\]+$', 1) AS site,
    regexp_extract(filename, 'ping_(.+)_[0-9]{4}_[0-9]{2}_[0-9]{2}\.csv$', 1) AS target,
    strptime(regexp_extract(filename, '([0-9]{4}_[0-9]{2}_[0-9]{2})\.csv$', 1), '%Y_%m_%d')::DATE
      + CASE WHEN Timestamp = '00:00:00' AND line > min(line) OVER (PARTITION BY filename)
             THEN 1 ELSE 0 END AS day,
    latency
  FROM lines
),
answered AS (
  SELECT site, target, day, count(*) AS probes, count(*) FILTER (latency < 0) AS lost,
         list_sort(list(latency) FILTER (latency >= 0)) AS latencies
  FROM probes GROUP BY ALL
)
SELECT site, target, day, probes, lost,
       latencies[greatest(1, ceil(0.50 * len(latencies)))::BIGINT] AS p50,
       latencies[greatest(1, ceil(0.95 * len(latencies)))::BIGINT] AS p95,
       latencies[greatest(1, ceil(0.99 * len(latencies)))::BIGINT] AS p99
FROM answered
ORDER BY site, target, day;
