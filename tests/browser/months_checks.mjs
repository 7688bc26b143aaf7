// The months and trends of a page against its data and, where there is
// one, the JSON report beside it: each carried feature's and sized pool's
// months (licences needed and peak a month) as the JSON has them, the
// answer table's Trend column the JSON's trend rounded to 0.1; in the
// browser, each section's month chart drawn with a point per month of the
// period and the trend line's values first + m x slope, each Trend cell's
// text, the Trend heading sorting by the slope; and screenshots of the
// answer and of a month chart. CHECK(label, passed, detail) is the run's.
import { openFeature } from './page_checks.mjs';

// Pools whose Trend cell the pages of tests/e2e/report_cases/
// trend_over_three_months show, worked out by hand there.
const TREND_CELLS = {
  growpool: '+1.1 a month, full by 2025-04',
  fallpool: '-1.1 a month',
};

// The page data's runs ([n]: n more of the value before) spelt out.
function pageValues(items, count) {
  const values = [];
  for (const item of items || []) {
    if (Array.isArray(item)) for (let n = 0; n < item[0]; n++) values.push(values[values.length - 1]);
    else values.push(item);
  }
  return values.slice(0, count + 1);
}

const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);

function periodMonths(report) {
  return ((report.period || {}).months || []).map((month) => month.month);
}

// The answer table's trends as the page shows them: the slope (its
// trend_tenths / 10) and the month full ("YYYY-MM" of its full_by_month,
// months from the period's first), by pool.
function tableTrends(report) {
  const table = report.answer_table;
  const first = periodMonths(report)[0];
  const monthAfter = (count) => {
    const [year, month] = first.split('-').map(Number);
    const index = year * 12 + month - 1 + count;
    return String(Math.floor(index / 12)).padStart(4, '0') + '-' + String((index % 12) + 1).padStart(2, '0');
  };
  return {
    slopes: pageValues(table.columns.trend_tenths, table.pools).map((tenths) => (typeof tenths === 'number' ? tenths / 10 : null)),
    fullBy: pageValues(table.columns.full_by_month, table.pools).map((count) => (typeof count === 'number' ? monthAfter(count) : null)),
  };
}

// One item's months on the page against the JSON's (its "monthly": one
// object a month with use, as docs/report_json_rows.py spells the JSON's
// months out; a month of the period without one had none in use): carried
// exactly when the period has two months or more, the same figures.
function itemDifferences(where, pageItem, jsonItem, months) {
  const count = months.length;
  if (count < 2) return pageItem.months === undefined ? [] : [where + 'months carried for a period of one month'];
  const carried = pageItem.months || {};
  const monthly = new Map((jsonItem.monthly || []).map((row) => [row.month, row]));
  const differences = [];
  for (const figure of ['licences_needed', 'peak_in_use']) {
    const shown = pageValues(carried[figure], count);
    const expected = months.map((month) => (monthly.has(month) ? monthly.get(month)[figure] : 0));
    if (!same(shown, expected)) differences.push(where + figure + ' ' + JSON.stringify(shown) + ' vs ' + JSON.stringify(expected));
  }
  if (!same(pageItem.trend, jsonItem.trend)) differences.push(where + 'trend ' + JSON.stringify(pageItem.trend) + ' vs ' + JSON.stringify(jsonItem.trend));
  return differences;
}

// The page's months and answer-table trends against the JSON report.
export function monthsDifferences(page, json) {
  const months = periodMonths(json);
  const differences = [];
  const features = new Map((json.features || []).map((feature) => [feature.key, feature]));
  for (const feature of page.features || []) {
    differences.push(...itemDifferences('feature ' + feature.key + ': ', feature, features.get(feature.key) || {}, months));
  }
  const pools = new Map((json.pools || []).map((pool) => [pool.name + '\u0000' + pool.version, pool]));
  for (const pool of page.pool_sizing || []) {
    differences.push(...itemDifferences('pool ' + pool.name + ': ', pool, pools.get(pool.name + '\u0000' + pool.version) || {}, months));
  }
  // The answer table's trend: the JSON's slope to one decimal, its month
  // full; a pool of one key's is its key's.
  if (!page.answer_table) return differences;
  const { slopes, fullBy } = tableTrends(page);
  (json.pools || []).forEach((pool, i) => {
    const item = pool.keys.length === 1 ? features.get(pool.keys[0]) || {} : pool;
    const trend = item.trend || null;
    const slope = trend ? trend.licences_per_month : null;
    const shown = slopes[i];
    const rounded = typeof shown === 'number' && Math.abs(slope - shown) <= 0.05 + 1e-9;
    const full = trend && typeof trend.full_by === 'string' ? trend.full_by : null;
    if (slope === null ? shown !== null : !rounded) differences.push('answer table trend of pool ' + i + ': ' + shown + ' vs ' + slope);
    if (fullBy[i] !== full) differences.push('answer table full_by of pool ' + i + ': ' + fullBy[i] + ' vs ' + full);
  });
  return differences;
}

// A Trend cell's text as worked out here from the table's rounded slope.
function trendCell(slope, fullBy) {
  if (typeof slope !== 'number') return '\u2013';
  const size = Math.abs(slope).toLocaleString('en-US', { minimumFractionDigits: 1, maximumFractionDigits: 1 });
  const sign = size === '0.0' ? (fullBy ? '+' : '') : slope > 0 ? '+' : '-';
  return sign + size + ' a month' + (fullBy ? ', full by ' + fullBy : '');
}

// Each shown row's Trend cell, by its pool's place in the table.
function trendCells(page) {
  return page.evaluate(() => {
    const table = document.getElementById('answer-table');
    if (!table) return [];
    const column = Array.from(table.tHead.rows[0].cells).findIndex((cell) => cell.textContent === 'Trend');
    return Array.from(table.tBodies[0].rows, (row) => [Number(row.dataset.row), row.cells[column].textContent]);
  });
}

// The answer table's Trend cells and the sort by its heading; each open
// section's month chart (the sample SECTIONS of the features).
export async function checkMonths(check, name, page, report, sections) {
  if (report.answer && report.answer_table) await checkTrendCells(check, name, page, report);
  await checkMonthCharts(check, name, page, report, sections, periodMonths(report));
}

// The answer table's shown Trend cells against its columns, and the sort
// by the Trend heading.
async function checkTrendCells(check, name, page, report) {
  const table = report.answer_table;
  const { slopes, fullBy } = tableTrends(report);
  const names = pageValues(table.columns.name, table.pools);
  const cells = await trendCells(page);
  const wrong = cells.filter(([row, text]) => text !== trendCell(slopes[row], fullBy[row]));
  check(name + ': ' + cells.length + ' Trend cells of the answer say the rounded slope and the month full',
    (cells.length > 0) === (table.pools > 0) && wrong.length === 0, JSON.stringify(wrong.slice(0, 3)));
  for (const [row, text] of cells) {
    if (TREND_CELLS[names[row]] !== undefined) checkEqual(check, name + ': the Trend cell of ' + names[row], text, TREND_CELLS[names[row]]);
  }
  if (table.pools > 1 && table.pools <= 5000) {
    await page.locator('#answer-table thead button', { hasText: /^Trend$/ }).click();
    const order = (await trendCells(page)).map(([row]) => slopes[row]);
    const known = order.filter((slope) => slope !== null);
    const sorted = known.every((slope, i) => i === 0 || known[i - 1] >= slope) && order.slice(known.length).every((slope) => slope === null);
    check(name + ': the Trend heading sorts the pools by the slope, the largest first, those without one last', sorted, JSON.stringify(order.slice(0, 20)));
  }
}

// The month chart of each section of the sample SECTIONS of the features
// and of each pool of several keys whose section is open.
async function checkMonthCharts(check, name, page, report, sections, months) {
  const features = report.features || [];
  const pools = report.pool_sizing || [];
  const openPools = await page.evaluate(() => Array.from(document.querySelectorAll('details.pool-sizing[open]'), (details) => Number(details.id.slice(5))));
  const targets = sections.map((index) => ['feature ' + index, '#feature-' + index, features[index]])
    .concat(openPools.map((index) => ['pool ' + index, '#pool-' + index, pools[index]]));
  for (const [label, selector, item] of targets) {
    if (!item || !Array.isArray(item.licence_levels) || item.licence_levels.length === 0) continue;
    const chart = await page.$eval(selector, (box) => {
      const canvas = box.querySelector('canvas.months');
      if (!canvas) return null;
      const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      let painted = 0;
      for (let i = 3; i < pixels.length; i += 4) if (pixels[i] > 0) painted++;
      const note = box.querySelector('.months-note');
      const parse = (text) => (text ? JSON.parse(text) : null);
      return { months: parse(canvas.dataset.months), needed: parse(canvas.dataset.needed), peak: parse(canvas.dataset.peak), trend: parse(canvas.dataset.trend), painted, note: note && note.textContent };
    });
    const where = name + ': ' + label + ' ';
    if (months.length < 2) {
      check(where + 'has no month chart (a period of one month)', chart === null);
      continue;
    }
    const carried = item.months || {};
    const trend = item.trend;
    const line = trend ? months.map((_, m) => trend.first_month_licences + m * trend.licences_per_month) : null;
    const closeTo = (values, expected) => values !== null && values.length === expected.length && values.every((value, m) => Math.abs(value - expected[m]) <= 1e-9);
    check(where + 'month chart: ' + months.length + ' months, licences needed and peaks as carried' + (trend ? ', the trend line first + m x slope' : ', no trend line'),
      chart !== null && chart.painted > 500 && same(chart.months, months) &&
        same(chart.needed, pageValues(carried.licences_needed, months.length)) && same(chart.peak, pageValues(carried.peak_in_use, months.length)) &&
        (trend ? closeTo(chart.trend, line) && /not a forecast\.$/.test(chart.note) : chart.trend === null),
      JSON.stringify(chart));
  }
}

function checkEqual(check, label, actual, expected) {
  check(label, actual === expected, 'got ' + JSON.stringify(actual) + ', expected ' + JSON.stringify(expected));
}

// The answer and the month chart of the first feature with use at 1280
// and 1920 pixels and as printed: BASE-answer*.png, BASE-months*.png.
// Returns their paths (none for a page of REPORT whose period has fewer
// than two months).
export async function takeMonthsScreenshots(page, base, report) {
  const used = (report.features || []).findIndex((feature) => Array.isArray(feature.licence_levels) && feature.licence_levels.length > 0);
  if (periodMonths(report).length < 2 || used < 0) return [];
  // A page of many features opens no section by itself.
  await openFeature(page, used);
  await page.waitForSelector('#feature-' + used + ' .months-block', { timeout: 15000 });
  const paths = [];
  for (const [suffix, width, media] of [['', 1280, 'screen'], ['-1920', 1920, 'screen'], ['-print', 720, 'print']]) {
    await page.emulateMedia({ media });
    await page.setViewportSize({ width, height: 900 });
    await page.evaluate((print) => window.dispatchEvent(new Event(print ? 'beforeprint' : 'afterprint')), media === 'print');
    await page.waitForTimeout(300);
    for (const [part, selector] of [['answer', '#answer'], ['months', '#feature-' + used + ' .months-block']]) {
      paths.push(base + '-' + part + suffix + '.png');
      await page.locator(selector).first().screenshot({ path: paths[paths.length - 1] });
    }
  }
  await page.emulateMedia({ media: 'screen' });
  await page.setViewportSize({ width: 1280, height: 900 });
  return paths;
}
