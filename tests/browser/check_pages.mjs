// Checks kdk-report's HTML pages in Debian's headless Chromium.
//
//   node check_pages.mjs [--screenshots DIR] PAGE.html...
//
// Pages may also be named in KDK_REPORT_PAGES (separated by white space), the
// screenshot folder in KDK_SCREENSHOT_DIR. A PAGE.json beside PAGE.html is
// the --json report of the same logs: the page must carry its heading and
// feature totals as they are, its top users, and its hourly and daily
// figures (every one where the page is lossless; page_data_checks.mjs). Every page is
// checked three times: as written, with its Content-Security-Policy switched
// off (the page alone must keep log texts inert), and with CR LF line ends
// (as a Windows text-mode write leaves it). A PAGE.console.txt beside it is
// kdk-report's console output for the same logs: the page's coverage
// caption must be its line. Screenshots: PAGE.png at 1280 pixels,
// PAGE-1920.png and PAGE-print.png. Prints one line per check, the
// page size and the time to its first chart, and ends with
// "N passed, N failed"; the exit status is 1 when a check failed.
import { deepStrictEqual } from 'node:assert';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join, resolve } from 'node:path';
import { CHROMIUM, launchBrowser, openPage, takeScreenshots } from './browser.mjs';
import { RAW_IN_DATA, cspSource, readPageFile } from './page_file.mjs';
import { consoleCoverageLine, coverageDifferences, coverageShown } from './coverage_checks.mjs';
import { expectedLogEnds, expectedVerdict, logEnds } from './headline_checks.mjs';
import { checkLayout, checkPrint, checkWhatIfInput } from './layout_checks.mjs';
import { checkAnswer } from './answer_checks.mjs';
import { checkUsersAndGroups, usersAndGroupsDataDifferences } from './users_checks.mjs';
import { checkMonths, monthsDifferences, takeMonthsScreenshots } from './months_checks.mjs';
import {
  hasDenials,
  hasUse,
  headingDifferences,
  poolDifferences,
  tablePools,
  timelineDifferences,
  totalsDifferences,
  usersDifferences,
} from './page_data_checks.mjs';
import {
  PAGE_TITLE,
  chartPaint,
  featureRowCount,
  firstChartTime,
  openFeature,
  shownTexts,
  sortBy,
  tableRows,
  traces,
  userCells,
  waitForRows,
} from './page_checks.mjs';

// Pages with more features get a spread sample of their sections opened.
const OPEN_EVERY_SECTION_UP_TO = 40;
const SAMPLED_SECTIONS = 12;

const tally = { passed: 0, failed: 0 };

function check(label, passed, detail) {
  if (passed) {
    tally.passed++;
    console.log('ok    ' + label);
  } else {
    tally.failed++;
    console.log('FAIL  ' + label + (detail === undefined ? '' : ': ' + detail));
  }
}

function checkEqual(label, actual, expected) {
  try {
    deepStrictEqual(actual, expected);
    check(label, true);
  } catch {
    check(label, false, 'got ' + String(JSON.stringify(actual)).slice(0, 400) + ', expected ' + String(JSON.stringify(expected)).slice(0, 400));
  }
}

function parseArguments(argv) {
  const pages = (process.env.KDK_REPORT_PAGES || '').split(/\s+/).filter(Boolean);
  let screenshots = process.env.KDK_SCREENSHOT_DIR || null;
  for (let i = 0; i < argv.length; i++) {
    if (argv[i] === '--screenshots') screenshots = argv[++i];
    else pages.push(argv[i]);
  }
  return { pages: pages.map((page) => resolve(page)), screenshots };
}

// --- What the report says the page must show -------------------------------

function textOf(value) {
  if (typeof value === 'string') return value;
  return value === null || value === undefined ? '\u2013' : String(value);
}

function sectionSample(count) {
  if (count <= OPEN_EVERY_SECTION_UP_TO) return Array.from({ length: count }, (_, i) => i);
  const picked = new Set([0, count - 1]);
  for (let i = 1; i < SAMPLED_SECTIONS - 1; i++) picked.add(Math.floor((i * (count - 1)) / (SAMPLED_SECTIONS - 1)));
  return [...picked].sort((a, b) => a - b);
}

// --- Checks without a browser -----------------------------------------------

function checkFile(name, file) {
  check(name + ': the data block parses as JSON', file.report !== null, file.parseError || 'no data block');
  if (file.dataText !== null) {
    for (const [what, pattern] of RAW_IN_DATA) {
      check(name + ': no raw ' + what + ' in the data block', !pattern.test(file.dataText));
    }
  }
  if (file.sibling && file.report) checkAgainstJson(name, file.report, file.sibling, basename(file.siblingPath));
  const policy = /^default-src 'none'; script-src ('sha256-[A-Za-z0-9+/]{43}='); style-src ('sha256-[A-Za-z0-9+/]{43}=')(;|$)/.exec(
    file.csp || ''
  );
  check(name + ': Content-Security-Policy meta with hash sources only', policy !== null, file.csp);
  if (policy && file.scriptText !== null && file.styleText !== null) {
    check(name + ': script hash matches the inline script', policy[1] === cspSource(file.scriptText));
    check(name + ': style hash matches the inline style', policy[2] === cspSource(file.styleText));
  }
}

// The page carries the JSON's heading and totals as they are and a compact
// timeline per feature (page_data_checks.mjs).
function checkAgainstJson(name, report, json, jsonName) {
  const differences = (label, found) => check(name + ': ' + label, found.length === 0, found.slice(0, 5).join(' | '));
  differences('heading (tool, version, selection, period, coverage, logs) equals ' + jsonName + "'s", headingDifferences(report, json));
  differences('feature totals equal ' + jsonName + "'s", totalsDifferences(report, json));
  differences('users shown are ' + jsonName + "'s top users", usersDifferences(report, json));
  differences('pools\' users and groups shown are ' + jsonName + "'s top ones, the use per group there with them", usersAndGroupsDataDifferences(report, json));
  differences('table pools are ' + jsonName + "'s pools, whole, with their figures", poolDifferences(report, json));
  differences('months, trends and the answer\'s Trend column are ' + jsonName + "'s", monthsDifferences(report, json));
  const timelines = timelineDifferences(report, json);
  const count = (report.features || []).length;
  differences(
    'timelines match ' + jsonName + ' (' + timelines.lossless + ' of ' + count + ' features hour by hour, every hour)',
    timelines.differences
  );
  // Pages of a test's own logs and samples are small enough to go in whole;
  // a *-coarse page is written with a small budget on purpose.
  if (!/-coarse\.html?$/i.test(name)) check(name + ': every feature without loss', timelines.lossless === count);
}

// --- Checks in the browser --------------------------------------------------

function checkClean(name, seen, url) {
  check(name + ': no console error', seen.consoleErrors.length === 0, seen.consoleErrors.join(' | '));
  check(name + ': no page error', seen.pageErrors.length === 0, seen.pageErrors.join(' | '));
  const others = seen.requests.filter((request) => request !== url);
  check(name + ': no request but the page itself', others.length === 0, others.join(' '));
}

async function checkInert(name, page) {
  const left = await traces(page);
  check(name + ': title untouched', left.title === PAGE_TITLE && left.watch.titleWrites.length === 0, JSON.stringify([left.title, left.watch.titleWrites]));
  check(name + ': window.__pwned untouched', left.pwned === null && left.watch.pwnedWrites.length === 0, JSON.stringify(left.watch.pwnedWrites));
  check(name + ': no policy violation', left.watch.violations.length === 0, left.watch.violations.join(' | '));
  check(name + ': only the page\'s own two scripts', left.scripts === 2, String(left.scripts));
  check(name + ': no element from data (img, svg, iframe, ...)', left.foreign.length === 0, left.foreign.join(' '));
  const ownLinks = ['#findings', '#coverage', '#logs-details'];
  check(name + ': no link but to the findings, the coverage and the logs', left.links.every((link) => ownLinks.includes(link)), left.links.join(' '));
  check(name + ': no inline event handler', left.handlers.length === 0, left.handlers.join(' '));
  return left;
}

async function checkTexts(name, page, report) {
  const shown = await shownTexts(page);
  const logs = report.logs || [];
  const features = report.features || [];
  const findings = logs.flatMap((log) => (log.findings || []).map((finding) => [textOf(log.path), textOf(finding.text)]));
  checkEqual(name + ': log paths as written', shown.logPaths, logs.map((log) => textOf(log.path)));
  checkEqual(
    name + ': skipped files listed under the logs',
    shown.skippedFiles,
    (report.skipped || []).map(
      (file) => 'Skipped ' + textOf(file.path) + ': ' + (file.reason === 'copy' ? 'a copy of ' + textOf(file.copy_of) : textOf(file.reason))
    )
  );
  // Past ten logs the table starts folded behind one line with their count;
  // a page that leaves features out says how many.
  const logsHeading = await page.evaluate(() => ({
    open: document.getElementById('logs-details').open,
    summary: document.getElementById('logs-summary').textContent,
    overview: document.getElementById('report-overview').textContent,
  }));
  check(name + ': logs table ' + (logs.length > 10 ? 'folded' : 'open') + ' under a line of ' + logs.length + ' logs',
    logsHeading.open === (logs.length <= 10) && logsHeading.summary.startsWith(logs.length.toLocaleString('en-US') + ' logs, '),
    JSON.stringify(logsHeading.summary));
  if (report.features_left_out) {
    check(name + ': says how many features it left out and where they are',
      logsHeading.overview.includes(report.features_left_out.toLocaleString('en-US') + ' more left out') &&
      logsHeading.overview.includes('--json'), logsHeading.overview.slice(0, 300));
  }
  checkEqual(name + ': feature names as written', shown.featureNames, features.map((f) => textOf(f.name)));
  checkEqual(name + ': feature versions as written', shown.featureVersions, features.map((f) => textOf(f.version)));
  checkEqual(name + ': feature keys as written', shown.sectionKeys, features.map((f) => textOf(f.key)));
  checkEqual(name + ': finding texts as written', shown.findingTexts, findings.map((f) => f[1]));
  checkEqual(name + ': finding logs as written', shown.findingLogs, findings.map((f) => f[0]));
  checkEqual(
    name + ': session logs as written',
    shown.sessionLogs,
    logs.flatMap((log) => (log.sessions || []).map(() => textOf(log.path)))
  );
  // A run's bounds taken from its records say so; a run no shutdown line
  // closed says that, and only such a run.
  const sessions = logs.flatMap((log) => log.sessions || []);
  checkEqual(
    name + ': runs started from their first record say so',
    shown.sessionStarts.map((text) => text.endsWith('(from its first record)')),
    sessions.map((session) => session.start_from_record === true)
  );
  checkEqual(
    name + ': only runs without a shutdown line say "no shutdown logged"',
    shown.sessionEnds.map((text) => text === 'no shutdown logged'),
    sessions.map((session) => session.closed !== true)
  );
  checkEqual(
    name + ': finding file lines as in the data',
    shown.findingFileLines.map((text) => text.replace(/\D/g, '')),
    logs.flatMap((log) => (log.findings || []).map((f) => (typeof f.file_line === 'number' ? String(f.file_line) : '')))
  );
  checkEqual(
    name + ': left-out record lines "none" exactly where the data has none',
    shown.logsLeftOut.map((text) => text === 'none'),
    logs.map((log) => Object.values(log.left_out || {}).every((count) => count === 0))
  );
  const selected = report.selection && report.selection.features ? textOf(report.selection.features) : 'all';
  checkEqual(name + ': selection as written', shown.selectedFeatures, selected);
  checkEqual(name + ': integrity verdict in the header: logs cut short, findings, missing runs, overlaps, files skipped', shown.verdict, expectedVerdict(report));
  checkEqual(name + ': each log\'s row says how it ends, a log cut short in red', await logEnds(page), expectedLogEnds(report));
}

function isOrdered(values, direction) {
  for (let i = 1; i < values.length; i++) {
    const [a, b] = [values[i - 1], values[i]];
    if (b === null) continue;
    if (a === null) return false;
    if (direction > 0 ? a > b : a < b) return false;
  }
  return true;
}

// The rows the table must show, in order: each pool's row (with its
// feature for a pool of one key), then under a pool of several keys a row
// per key; problems in ROWS against that, as text.
function groupingProblems(rows, pools, order) {
  const expected = order.flatMap((index) => {
    const keys = pools[index].keys;
    if (keys.length === 1) return [{ pool: index, feature: keys[0], keyRow: false }];
    return [{ pool: index, feature: null, keyRow: false }].concat(keys.map((key) => ({ pool: index, feature: key, keyRow: true })));
  });
  const shown = rows.map((row) => ({ pool: row.pool, feature: row.feature, keyRow: row.keyRow }));
  if (shown.length !== expected.length) return ['rows: ' + shown.length + ' vs ' + expected.length];
  const at = shown.findIndex((row, i) => JSON.stringify(row) !== JSON.stringify(expected[i]));
  return at < 0 ? [] : ['row ' + at + ': ' + JSON.stringify(shown[at]) + ' vs ' + JSON.stringify(expected[at])];
}

// Pool order of ROWS: each pool where its own row stands.
function poolOrder(rows) {
  return rows.filter((row) => !row.keyRow).map((row) => row.pool);
}

// A key's summary figures as its row shows them: kdk-usage's two decimals.
function summaryText(field, value) {
  if (value === 'infinite') return 'infinite';
  if (typeof value !== 'number') return '\u2013';
  if (field === 'tokens_issued' || field === 'capacity_issued') return String(value);
  return value.toFixed(2) + (field.endsWith('_percent') ? ' %' : '');
}

const SUMMARY_FIELDS = [
  'denied_percent', 'issued_percent', 'tokens_issued', 'queued_percent', 'queue_granted_percent',
  'duration_min_minutes', 'duration_avg_minutes', 'duration_max_minutes', 'capacity_issued',
];

// The table: a row per pool in the data's order, under a pool of several
// keys its keys' rows with their summary figures as the JSON report has them
// (the page's own where there is no JSON beside it).
async function checkPoolRows(name, page, report, json) {
  const pools = tablePools(report);
  const rows = await tableRows(page);
  const problems = groupingProblems(rows, pools, pools.map((_, i) => i));
  check(name + ': a row per pool, the keys of a pool of several keys under it', problems.length === 0, problems.join(' | '));
  const features = report.features || [];
  const byKey = new Map(((json || report).features || []).map((feature) => [feature.key, feature]));
  const keyRows = rows.filter((row) => row.keyRow);
  const wrong = keyRows.filter((row) => {
    const feature = features[row.feature] || {};
    const summary = (byKey.get(feature.key) || {}).summary || {};
    return row.key !== textOf(feature.key) || SUMMARY_FIELDS.some((field) => row.summary[field] !== summaryText(field, summary[field]));
  });
  // A pool of one key shows the same figures behind "All columns".
  const ownRows = rows.filter((row) => !row.keyRow && row.feature !== null);
  const wrongOwn = ownRows.filter((row) => {
    const summary = (byKey.get((features[row.feature] || {}).key) || {}).summary || {};
    return Object.keys(row.summary).length === 0 ||
      Object.entries(row.summary).some(([field, text]) => text !== summaryText(field, summary[field]));
  });
  check(name + ': ' + ownRows.length + ' rows of pools of one key show the summary figures as ' + (json ? 'the JSON report' : 'the page data') + ' has them',
    wrongOwn.length === 0, JSON.stringify(wrongOwn.slice(0, 2)));
  if (keyRows.length) {
    check(name + ': ' + keyRows.length + ' key rows show the key and its summary figures as ' + (json ? 'the JSON report' : 'the page data') + ' has them',
      wrong.length === 0, JSON.stringify(wrong.slice(0, 2)));
    // The row of a pool of several keys opens that pool's sizing under the
    // answer (the page sizes the first 500 such pools).
    const first = pools.find((pool) => pool.keys.length > 1);
    const version = first.figures.version;
    const label = textOf(first.figures.name) + (typeof version === 'string' && version !== '' ? ' ' + version : '');
    await page.locator('#features-table tr.pool-of-keys').first().click();
    const opened = await page.evaluate(() =>
      Array.from(document.querySelectorAll('details.pool-sizing[open] summary .feature-name'), (e) => e.textContent));
    check(name + ': the row of pool ' + label + ' opens its sizing', opened.includes(label), JSON.stringify(opened));
  }
}

// Sorting orders the pools by their own figures and keeps each pool's keys
// under it, in their order.
async function checkSorting(name, page, report) {
  const pools = tablePools(report);
  const figure = (key, type) => (i) => (typeof pools[i].figures[key] === type ? pools[i].figures[key] : null);
  const steps = [
    ['Licence hours', -1, figure('licence_hours', 'number'), 'descending'],
    ['Licence hours', 1, figure('licence_hours', 'number'), 'ascending'],
    ['Feature', 1, figure('name', 'string'), 'ascending'],
  ];
  for (const [title, direction, value, state] of steps) {
    const sorted = await sortBy(page, title);
    const label = name + ': sorted by ' + title + ' ' + state + ', keys under their pool';
    const order = poolOrder(sorted.rows);
    const complete = order.length === pools.length && new Set(order).size === pools.length;
    const grouping = complete ? groupingProblems(sorted.rows, pools, order) : ['pools: ' + order.length];
    check(label, grouping.length === 0 && isOrdered(order.map(value), direction) && sorted.sort.includes(state),
      grouping.join(' | ') + ' ' + order.slice(0, 20).join(','));
  }
}

async function checkCharts(name, page, report) {
  const features = report.features || [];
  const sessions = (report.logs || []).some((log) => (log.sessions || []).length > 0);
  const [timeline] = await chartPaint(page, '#sessions');
  check(name + ': server-run timeline drawn', !sessions || (timeline && timeline.painted > 200), JSON.stringify(timeline));
  const joinedLogs = (report.logs || []).filter((log) => log.session_count !== undefined);
  const joinedNote = await page.$eval('#sessions-joined', (note) => (note.hidden ? null : note.textContent));
  check(
    name + ': joined server runs said so with their count',
    joinedLogs.length === 0 ? joinedNote === null : joinedLogs.every((log) => joinedNote && joinedNote.includes(log.session_count.toLocaleString('en-US') + ' runs')),
    String(joinedNote)
  );
  let slowestOpen = 0;
  for (const index of sectionSample(features.length)) {
    const feature = features[index];
    const started = Date.now();
    try {
      await openFeature(page, index);
    } catch (error) {
      check(name + ': feature ' + index + ' opens from its row', false, error.message.split('\n')[0]);
      continue;
    }
    slowestOpen = Math.max(slowestOpen, Date.now() - started);
    const charts = await chartPaint(page, '#feature-' + index);
    const drawnWhen = { usage: hasUse(feature), heatmap: (feature.timeline || {}).hours_from !== undefined, denials: hasDenials(feature) };
    const wrong = charts.filter((chart) => {
      if (!drawnWhen[chart.kind]) return chart.note === null;
      const lineShows = chart.kind !== 'usage' || !(feature.peak_in_use > 0) || chart.blue > 20;
      return !(chart.canvases > 0 && chart.painted > 200 && lineShows);
    });
    check(name + ': feature ' + index + ' charts drawn', charts.length === 3 && wrong.length === 0, JSON.stringify(wrong));
    const users = new Set((feature.users || []).map((user) => textOf(user.user)));
    const shownUsers = await userCells(page, index);
    check(name + ': feature ' + index + ' user names as written', shownUsers.every((user) => users.has(user)), shownUsers.join(' | '));
  }
  return slowestOpen;
}

// --- Sizing: the curve, what if N, the table's width, the answer -----------

// The what-if figures worked out from licence_levels one licence at a time
// (the page goes level by level): hours with more than N wanted, and the
// licence hours above N, as the page writes hours (grouped, one decimal).
function whatIfFromJson(levels, n) {
  const hoursAtLeast = (m) => {
    const level = levels.find((item) => item.in_use >= m);
    return level ? level.hours : 0;
  };
  let short = 0;
  const peak = levels.length ? levels[levels.length - 1].in_use : 0;
  for (let m = n + 1; m <= peak; m++) short += hoursAtLeast(m);
  return { hours: hoursAtLeast(n + 1), licenceHours: short };
}

// A what-if figure as the page writes hours (thousands grouped, one
// decimal) and within its rounding of the figure worked out here (the two
// sums round apart by a last bit at an exact half).
function sameHours(shown, expected) {
  if (!/^\d{1,3}(,\d{3})*\.\d$/.test(shown)) return false;
  return Math.abs(Number(shown.replace(/,/g, '')) - expected) <= 0.05 + 1e-9 * Math.max(1, expected);
}

async function checkSizing(name, page, report, json) {
  const fits = await page.evaluate(() => {
    const scroll = document.querySelector('#features .table-scroll');
    return { table: scroll.scrollWidth - scroll.clientWidth, page: document.documentElement.scrollWidth - window.innerWidth, width: window.innerWidth };
  });
  check(name + ': features table fits a ' + fits.width + '-pixel window without a horizontal scroll bar', fits.table <= 0 && fits.page <= 0, JSON.stringify(fits));
  await checkAnswer(check, name, page, report, json);
  // A table of every one of a hundred thousand pools slows every check after
  // it (and printing fails): the page as opened again.
  if (((report.answer_table || {}).pools || 0) > 5000) {
    await page.reload();
    await waitForRows(page, (report.features || []).length).catch(() => {});
  }
  // Each pool of several keys: its what-if figures against its levels (the
  // page's data lists them in pool_sizing; the JSON among all pools).
  const pools = report.pool_sizing || [];
  for (const index of sectionSample(pools.length)) {
    // The levels from the JSON report beside the page where there is one.
    const twin = json && (json.pools || []).find((pool) => pool.name === pools[index].name && pool.version === pools[index].version);
    const levels = (twin || pools[index]).licence_levels;
    if (!Array.isArray(levels) || levels.length === 0) continue;
    const section = '#pool-' + index;
    await page.$eval(section, (details) => { details.open = true; });
    await page.waitForSelector(section + ' .what-if input');
    const peak = levels[levels.length - 1].in_use;
    for (const n of [...new Set([0, 1, peak - 1, peak, peak + 2])]) {
      await page.locator(section + ' .what-if input').fill(String(n));
      const shown = await page.$eval(section, (box) => ({
        hours: box.querySelector('.what-if-hours').textContent,
        licenceHours: box.querySelector('.what-if-licence-hours').textContent,
      }));
      const expected = whatIfFromJson(levels, n);
      check(name + ': pool ' + index + ' (' + pools[index].keys.length + ' keys) what if ' + n + ' licences',
        sameHours(shown.hours, expected.hours) && sameHours(shown.licenceHours, expected.licenceHours), JSON.stringify({ shown, expected }));
    }
  }
  const features = report.features || [];
  for (const index of sectionSample(features.length)) {
    const feature = features[index];
    const levels = feature.licence_levels;
    if (!Array.isArray(levels) || levels.length === 0) continue;
    await openFeature(page, index);
    const section = '#feature-' + index;
    const curve = await page.$eval(section, (box) => {
      const canvas = box.querySelector('canvas.curve');
      if (!canvas) return null;
      const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      let blue = 0;
      for (let i = 0; i < pixels.length; i += 4) if (pixels[i + 2] > 200 && pixels[i] < 80 && pixels[i + 3] > 0) blue++;
      return { points: JSON.parse(canvas.dataset.points), shares: JSON.parse(canvas.dataset.shares), capacity: canvas.dataset.capacity, blue };
    });
    const shares = feature.licences_for_use;
    const hasCapacity = typeof feature.capacity === 'number' && feature.capacity > 0;
    check(
      name + ': feature ' + index + ' utilisation curve: a point per level, the 90/95/99% marks' + (hasCapacity ? ', the capacity' : ''),
      curve !== null &&
        curve.blue > 20 &&
        JSON.stringify(curve.points) === JSON.stringify(levels.map((level) => [level.in_use, level.hours])) &&
        JSON.stringify(curve.shares) === JSON.stringify([shares.p90, shares.p95, shares.p99]) &&
        curve.capacity === (hasCapacity ? String(feature.capacity) : ''),
      JSON.stringify(curve)
    );
    const peak = levels[levels.length - 1].in_use;
    const tries = [...new Set([0, 1, Math.floor(peak / 2), peak - 1, peak, peak + 3, hasCapacity ? feature.capacity : 2])];
    const input = page.locator(section + ' .what-if input');
    for (const n of tries) {
      await input.fill(String(n));
      const shown = await page.$eval(section, (box) => ({
        hours: box.querySelector('.what-if-hours').textContent,
        licenceHours: box.querySelector('.what-if-licence-hours').textContent,
      }));
      const expected = whatIfFromJson(levels, n);
      check(name + ': feature ' + index + ' what if ' + n + ' licences', sameHours(shown.hours, expected.hours) && sameHours(shown.licenceHours, expected.licenceHours), JSON.stringify({ shown, expected }));
    }
  }
}

// The strip, its caption and lists against the data (coverage_checks.mjs);
// the caption against kdk-report's console line where PAGE.console.txt (its
// standard output for the same logs) is beside the page.
async function checkCoverage(name, page, report, path) {
  const consolePath = path.replace(/\.html?$/i, '.console.txt');
  const consoleLine = existsSync(consolePath) ? consoleCoverageLine(readFileSync(consolePath, 'utf8')) : null;
  const found = coverageDifferences(report, await coverageShown(page), consoleLine);
  const cover = report.coverage || {};
  const runs = (report.logs || []).reduce((n, log) => n + (log.runs_missing || []).length, 0);
  check(name + ': coverage strip and lists show the data\'s ' + (cover.gaps || []).length + ' gaps, ' + (cover.overlaps || []).length +
    ' overlaps, ' + runs + ' stretches of missing runs' + (consoleLine === null ? '' : ', the caption is the console\'s line'),
  found.length === 0, found.slice(0, 5).join(' | '));
}

// --- One page ---------------------------------------------------------------

async function checkPage(browsers, path, screenshots) {
  const name = basename(path);
  const file = readPageFile(path);
  checkFile(name, file);
  if (!file.report) return;
  const features = file.report.features || [];

  const { page, seen, url } = await openPage(browsers.plain, path);
  try {
    await waitForRows(page, features.length);
  } catch {
    // Counted below.
  }
  checkEqual(name + ': features table has a row per feature', await featureRowCount(page), features.length);
  const firstChart = await firstChartTime(page);
  const left = await checkInert(name, page);
  check(name + ': CSP meta present in the page', typeof left.cspMeta === 'string' && left.cspMeta.startsWith("default-src 'none'"));
  await checkTexts(name, page, file.report);
  await checkCoverage(name, page, file.report, path);
  const slowestOpen = await checkCharts(name, page, file.report);
  await checkUsersAndGroups(check, name, page, file.report, file.sibling, sectionSample(features.length),
    sectionSample((file.report.pool_sizing || []).length), openFeature);
  await checkPoolRows(name, page, file.report, file.sibling);
  await checkSizing(name, page, file.report, file.sibling);
  await checkMonths(check, name, page, file.report, sectionSample(features.length));
  await checkSorting(name, page, file.report);
  await checkWhatIfInput(check, name, page, '#feature-0');
  await checkLayout(check, name, page);
  await checkPrint(check, name, page);
  await checkInert(name + ' after use', page);
  checkClean(name, seen, url);
  if (screenshots) {
    // As a reader first sees it: the checks above sorted and filtered.
    await page.reload();
    await waitForRows(page, features.length).catch(() => {});
    const shots = await takeScreenshots(page, join(screenshots, name.replace(/\.html?$/i, '')), features.length <= OPEN_EVERY_SECTION_UP_TO);
    shots.push(...(await takeMonthsScreenshots(page, join(screenshots, name.replace(/\.html?$/i, '')), file.report)));
    for (const shot of shots) console.log('shot  ' + shot);
  }
  console.log(
    'size  ' + name + ': ' + file.size.toLocaleString('en-US') + ' bytes; first chart drawn ' +
      (firstChart === null ? 'never' : Math.round(firstChart) + ' ms') + ' after navigation start; slowest section open ' + slowestOpen + ' ms'
  );
  await page.close();

  await checkWithoutPolicy(browsers.noPolicy, name, path, file.report);
  await checkCrLf(browsers.plain, name, file);
}

async function checkWithoutPolicy(browser, name, path, report) {
  const label = name + ' (CSP off)';
  const { page, seen } = await openPage(browser, path);
  try {
    await waitForRows(page, (report.features || []).length);
    for (const index of sectionSample((report.features || []).length)) await openFeature(page, index);
  } catch (error) {
    check(label + ': page builds', false, error.message.split('\n')[0]);
  }
  await checkInert(label, page);
  check(label + ': no page error', seen.pageErrors.length === 0, seen.pageErrors.join(' | '));
  await page.close();
}

async function checkCrLf(browser, name, file) {
  const label = name + ' (CR LF)';
  const folder = mkdtempSync(join(tmpdir(), 'kdk-crlf-'));
  const copy = join(folder, name);
  writeFileSync(copy, Buffer.from(file.bytes.toString('latin1').replace(/\r?\n/g, '\r\n'), 'latin1'));
  const { page, seen, url } = await openPage(browser, copy);
  try {
    await waitForRows(page, (file.report.features || []).length);
  } catch {
    // Counted below.
  }
  checkEqual(label + ': features table has a row per feature', await featureRowCount(page), (file.report.features || []).length);
  checkClean(label, seen, url);
  await page.close();
  rmSync(folder, { recursive: true, force: true });
}

async function main() {
  const { pages, screenshots } = parseArguments(process.argv.slice(2));
  if (!pages.length) {
    console.error('usage: node check_pages.mjs [--screenshots DIR] PAGE.html...');
    process.exit(2);
  }
  if (!existsSync(CHROMIUM)) {
    console.error('check_pages: ' + CHROMIUM + " is missing: install Debian's chromium (apt-get install chromium)");
    process.exit(2);
  }
  if (screenshots) mkdirSync(screenshots, { recursive: true });
  const browsers = { plain: await launchBrowser(), noPolicy: await launchBrowser({ bypassCSP: true }) };
  try {
    for (const path of pages) {
      try {
        await checkPage(browsers, path, screenshots);
      } catch (error) {
        check(basename(path) + ': checked to the end', false, error.stack);
      }
    }
  } finally {
    await browsers.plain.close();
    await browsers.noPolicy.close();
  }
  console.log(tally.passed + ' passed, ' + tally.failed + ' failed');
  process.exitCode = tally.failed ? 1 : 0;
}

main();
