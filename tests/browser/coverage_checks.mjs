// What the page must show of the logs' coverage, measured against the
// report's heading: the strip under the heading (every gap and overlap of
// the data at its place, the covered stretches between the gaps), its
// caption (the line kdk-report prints on the console, when a PAGE.console.txt
// beside the page holds it; else its hours and share against the data), the
// lists of gaps, missing server runs and overlaps, the period's line, the
// logs' covered hours, the averages and the time before each log's first
// run. coverageShown reads the page; coverageDifferences returns a list of
// differences, empty when none.

const DASH = '\u2013';
const HOUR = 3600;
const DAY = 86400;
// A stretch may sit this many pixels off its place on the strip.
const PLACE_SLACK = 1.5;

const oneDecimal = (value) => value.toLocaleString('en-US', { minimumFractionDigits: 1, maximumFractionDigits: 1 });

function time(stamp) {
  const m = /^(\d{4})-(\d{2})-(\d{2})(?:T(\d{2}):(\d{2}):(\d{2}))?$/.exec(stamp || '');
  return m ? Date.UTC(+m[1], +m[2] - 1, +m[3], +(m[4] || 0), +(m[5] || 0), +(m[6] || 0)) / 1000 : null;
}

function shown(stamp) {
  return stamp.replace('T', ' ');
}

function list(value) {
  return Array.isArray(value) ? value : [];
}

function textOf(value) {
  if (typeof value === 'string') return value;
  return value === null || value === undefined ? DASH : String(value);
}

// Everything the checks compare, read off the page in one go.
export function coverageShown(page) {
  return page.evaluate(() => {
    const strip = document.getElementById('coverage-strip');
    // Stretches sit inside the lane's border.
    const lane = strip ? strip.querySelector('.lane') : null;
    const stripBox = lane ? { left: lane.getBoundingClientRect().left + lane.clientLeft, width: lane.clientWidth } : null;
    const overview = {};
    for (const term of document.querySelectorAll('#report-overview dt')) overview[term.textContent] = term.nextElementSibling.textContent;
    const logHeadings = Array.from(document.querySelectorAll('#logs-table thead th'), (th) => th.textContent);
    const featureHeadings = Array.from(document.querySelectorAll('#features-table thead th'), (th) => th.textContent);
    const averageColumn = featureHeadings.findIndex((heading) => heading.startsWith('Average in use'));
    return {
      hidden: document.getElementById('coverage').hidden,
      caption: document.getElementById('coverage-caption').textContent,
      strip: stripBox && { left: stripBox.left, width: stripBox.width },
      stretches: strip
        ? Array.from(strip.querySelectorAll('.stretch'), (box) => {
          const rect = box.getBoundingClientRect();
          return { kind: box.dataset.kind, from: box.dataset.from, to: box.dataset.to, title: box.title, left: rect.left, width: rect.width };
        })
        : [],
      gapRows: Array.from(document.querySelectorAll('#coverage-gaps tbody tr'), (row) => Array.from(row.cells, (cell) => cell.textContent)),
      runsMissing: Array.from(document.querySelectorAll('#coverage-runs-missing li'), (item) => item.textContent),
      overlaps: Array.from(document.querySelectorAll('#coverage-overlaps li'), (item) => item.textContent),
      period: overview['Report period'],
      hoursCovered: Array.from(document.querySelectorAll('#logs-table tbody tr'), (row) => row.cells[logHeadings.indexOf('Hours covered')].textContent),
      averageHeading: featureHeadings[averageColumn],
      averages: Array.from(document.querySelectorAll('#features-table tbody tr[data-feature]:not(.pool-key)'), (row) => ({
        feature: Number(row.dataset.feature),
        text: row.cells[averageColumn].textContent,
      })),
      sessionRows: Array.from(document.querySelectorAll('#sessions-table tbody tr'), (row) => ({
        log: row.cells[0].textContent,
        before: row.cells[5].textContent,
      })),
    };
  });
}

// The console's line on coverage out of its standard output, or null.
export function consoleCoverageLine(text) {
  const line = (text || '').split('\n').find((item) => item.startsWith('Logs cover '));
  return line === undefined ? null : line;
}

// The period, each gap and overlap at its place on the strip, with its times
// in its tooltip; between the gaps covered stretches, the whole period
// tiled once.
function stripDifferences(report, seen) {
  const period = report.period || {};
  const start = time(period.from);
  const end = time(period.to) === null ? null : time(period.to) + DAY;
  if (start === null) return seen.stretches.length ? ['stretches on a page without a period'] : [];
  const cover = report.coverage || {};
  const differences = [];
  const of = (kind) => seen.stretches.filter((stretch) => stretch.kind === kind);
  const pairs = (items) => items.map((item) => item.from + ' ' + item.to);
  const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);
  if (!same(pairs(of('gap')), pairs(list(cover.gaps)))) differences.push('gaps on the strip ' + pairs(of('gap')).join(', '));
  if (!same(pairs(of('overlap')), pairs(list(cover.overlaps)))) differences.push('overlaps on the strip ' + pairs(of('overlap')).join(', '));
  const lane = of('covered').concat(of('gap')).sort((a, b) => time(a.from) - time(b.from));
  let at = start;
  for (const stretch of lane) {
    if (time(stretch.from) !== at) differences.push('the strip leaves out or doubles ' + new Date(at * 1000).toISOString() + ' before ' + stretch.from);
    at = time(stretch.to);
  }
  if (at !== end) differences.push('the strip ends at ' + new Date(at * 1000).toISOString());
  if (lane.some((stretch, i) => i > 0 && stretch.kind === 'covered' && lane[i - 1].kind === 'covered')) differences.push('two covered stretches side by side');
  for (const stretch of seen.stretches) {
    const place = seen.strip.left + ((time(stretch.from) - start) / (end - start)) * seen.strip.width;
    const width = ((time(stretch.to) - time(stretch.from)) / (end - start)) * seen.strip.width;
    if (Math.abs(stretch.left - place) > PLACE_SLACK || (width >= 2 && Math.abs(stretch.width - width) > PLACE_SLACK)) {
      differences.push(stretch.kind + ' ' + stretch.from + ' drawn at ' + stretch.left.toFixed(1) + '+' + stretch.width.toFixed(1) + ', not ' + place.toFixed(1) + '+' + width.toFixed(1));
    }
    if (!stretch.title.includes(shown(stretch.from)) || !stretch.title.includes(shown(stretch.to))) differences.push(stretch.kind + ' ' + stretch.from + ' title ' + stretch.title);
  }
  list(cover.overlaps).forEach((overlap, i) => {
    const title = (of('overlap')[i] || {}).title || '';
    if (!list(overlap.logs).every((path) => title.includes(path))) differences.push('overlap ' + i + ' title without its logs: ' + title);
  });
  return differences;
}

function captionDifferences(report, caption, consoleLine) {
  const period = report.period || {};
  const cover = report.coverage || {};
  if (typeof period.note === 'string') return caption.includes(period.note) ? [] : ['caption without the period note: ' + caption];
  if (consoleLine !== null) return caption === consoleLine ? [] : ['caption ' + JSON.stringify(caption) + ' is not the console line ' + JSON.stringify(consoleLine)];
  const m = /^Logs cover ([\d,]+\.\d) of ([\d,]+\.\d) hours \((\d+\.\d) %\): (no gaps|1 gap|[\d,]+ gaps)/.exec(caption);
  if (!m) return ['caption ' + JSON.stringify(caption)];
  const number = (text) => Number(text.replace(/,/g, ''));
  const near = (a, b) => Math.abs(a - b) <= 0.05 + 1e-9;
  const differences = [];
  if (!near(number(m[1]), cover.hours)) differences.push('caption covered hours ' + m[1] + ' vs ' + cover.hours);
  if (!near(number(m[2]), period.hours)) differences.push('caption period hours ' + m[2] + ' vs ' + period.hours);
  if (!near(number(m[3]), cover.share * 100)) differences.push('caption share ' + m[3] + ' vs ' + cover.share * 100);
  const gaps = list(cover.gaps).length;
  if (m[4] !== (gaps === 0 ? 'no gaps' : gaps === 1 ? '1 gap' : gaps.toLocaleString('en-US') + ' gaps')) differences.push('caption ' + m[4] + ' vs ' + gaps);
  return differences;
}

function listDifferences(report, seen) {
  const cover = report.coverage || {};
  const differences = [];
  const gapRows = list(cover.gaps).map((gap) => [shown(gap.from), shown(gap.to), oneDecimal(gap.hours)]);
  if (JSON.stringify(seen.gapRows) !== JSON.stringify(gapRows)) differences.push('gaps table ' + JSON.stringify(seen.gapRows).slice(0, 200));
  const missing = list(report.logs).flatMap((log) => list(log.runs_missing).map((runs) => ({ log, runs })));
  if (seen.runsMissing.length !== missing.length) differences.push(seen.runsMissing.length + ' stretches of missing runs listed, not ' + missing.length);
  missing.forEach(({ log, runs }, i) => {
    const text = seen.runsMissing[i] || '';
    const named = runs.first === runs.last ? 'run ' + runs.first : 'runs ' + runs.first + '-' + runs.last;
    const after = 'run ' + runs.after_run + (typeof runs.after_log === 'string' ? ' of ' + runs.after_log : '');
    if (!text.startsWith(textOf(log.path) + ': ' + named + ' ') || !text.includes(after + ' and run ' + runs.before_run)) differences.push('missing runs item ' + JSON.stringify(text));
  });
  const overlaps = list(cover.overlaps);
  if (seen.overlaps.length !== overlaps.length) differences.push(seen.overlaps.length + ' overlaps listed, not ' + overlaps.length);
  overlaps.forEach((overlap, i) => {
    const text = seen.overlaps[i] || '';
    const runs = list(overlap.runs_in_both);
    const parts = list(overlap.logs).concat([shown(overlap.from), shown(overlap.to), '(' + oneDecimal(overlap.hours) + ' h)']);
    const counted = text.includes('counted twice; leave one of the two logs out') && runs.every((run) => text.includes(String(run)));
    if (!parts.every((part) => text.includes(part)) || counted !== runs.length > 0) differences.push('overlap item ' + JSON.stringify(text));
  });
  return differences;
}

const SOURCES = { window: 'date window', logs: 'logs' };

function periodDifferences(report, seen) {
  const period = report.period || {};
  if (typeof period.note === 'string') return seen.period === period.note ? [] : ['period line ' + seen.period];
  if (!period.from) return [];
  const sources = [period.from_source, period.to_source].filter((source) => source !== undefined).map((source) => SOURCES[source]);
  const ok = [period.from, period.to].concat(sources).every((part) => seen.period.includes(part));
  return ok ? [] : ['period line ' + seen.period];
}

// A log whose first run starts before the time of the logs above it ends
// (the latest last stamp or run end among them) says by how much it
// overlaps them: "the previous log" when that log is the one just above.
function sessionDifferences(report, seen) {
  const differences = [];
  const logs = list(report.logs);
  let row = 0;
  let latest = null;
  logs.forEach((log, i) => {
    const sessions = list(log.sessions);
    const start = sessions.length ? time(sessions[0].start) : null;
    const text = (seen.sessionRows[row] || {}).before || '';
    if (latest !== null && start !== null && start < latest.end) {
      const whose = latest.log === i - 1 ? 'the previous log' : 'an earlier log';
      const expected = 'overlaps ' + whose + ' by ' + oneDecimal((latest.end - start) / HOUR) + ' h';
      if (text !== expected) differences.push('run before ' + log.path + ': ' + JSON.stringify(text) + ', not ' + JSON.stringify(expected));
    } else if (sessions.length && text.startsWith('overlaps')) {
      differences.push('run before ' + log.path + ' says ' + text);
    }
    const ends = sessions.map((session) => time(session.end)).concat([time(log.last_stamp)]).filter((end) => end !== null);
    if (ends.length && (latest === null || Math.max(...ends) >= latest.end)) latest = { end: Math.max(...ends), log: i };
    row += sessions.length;
  });
  return differences;
}

// The features' average in use while the logs cover, "–" where the data has none.
function averageDifferences(report, seen) {
  const features = list(report.features);
  const differences = [];
  if (seen.averageHeading !== 'Average in use while the logs cover') differences.push('average heading ' + seen.averageHeading);
  for (const { feature, text } of seen.averages) {
    const value = (features[feature] || {}).average_in_use;
    const expected = typeof value === 'number' ? value.toFixed(2) : DASH;
    if (text !== expected) differences.push('feature ' + feature + ' average ' + text + ', not ' + expected);
  }
  return differences;
}

export function coverageDifferences(report, seen, consoleLine) {
  if (!report.coverage && !(report.period || {}).note) return seen.hidden ? [] : ['coverage shown without coverage data'];
  const hours = list(report.logs).map((log) => (typeof log.covered_hours === 'number' ? oneDecimal(log.covered_hours) : DASH));
  return [
    ...captionDifferences(report, seen.caption, consoleLine),
    ...stripDifferences(report, seen),
    ...listDifferences(report, seen),
    ...periodDifferences(report, seen),
    ...sessionDifferences(report, seen),
    ...averageDifferences(report, seen),
    ...(JSON.stringify(seen.hoursCovered) === JSON.stringify(hours) ? [] : ['hours covered ' + seen.hoursCovered.join(', ')]),
  ];
}

// Server runs no log holds and overlapping logs, as the verdict counts them:
// "6 server runs missing, 2 overlaps", or '' for none.
export function runProblemsText(report) {
  const missing = list(report.logs).reduce((sum, log) => sum + list(log.runs_missing).reduce((n, runs) => n + runs.last - runs.first + 1, 0), 0);
  const overlaps = list((report.coverage || {}).overlaps).length;
  const parts = [];
  if (missing) parts.push(missing.toLocaleString('en-US') + (missing === 1 ? ' server run' : ' server runs') + ' missing');
  if (overlaps) parts.push(overlaps.toLocaleString('en-US') + (overlaps === 1 ? ' overlap' : ' overlaps'));
  return parts.join(', ');
}
