// The answer at the top of a page against its data and, where there is one,
// the JSON report beside it: the totals line says every kind's count of the
// JSON's answer; every pool of the JSON is a row of the answer table with
// its verdict, grouped in the verdicts' order and largest first within a
// group; the filter shows exactly one kind's pools; a column heading sorts.
// CHECK(label, passed, detail) is the run's.
const KINDS = ['short', 'above_capacity', 'at_capacity', 'unused', 'no_capacity', 'spare'];
const SIZE_COLUMN = {
  short: 'denials_at_capacity',
  above_capacity: 'hours_above_capacity',
  at_capacity: 'hours_at_capacity',
  unused: 'spare',
  no_capacity: 'licences_needed',
  spare: 'spare',
};

const count = (n) => n.toLocaleString('en-US');

// The kinds' phrases the totals line must hold, e.g. "3 above capacity".
function expectedPhrases(answer) {
  const words = {
    short: 'short',
    above_capacity: 'above capacity',
    at_capacity: 'at capacity',
    unused: 'unused',
    no_capacity: 'without a capacity',
    spare: 'with spare licences (' + count(answer.spare_licences) + (answer.spare_licences === 1 ? ' licence)' : ' licences)'),
  };
  const phrases = [];
  for (const kind of KINDS) {
    if (answer[kind] > 0) phrases.push(count(answer[kind]) + (phrases.length ? '' : answer[kind] === 1 ? ' pool' : ' pools') + ' ' + words[kind]);
  }
  return phrases;
}

// The pools as the JSON names them, with each one's verdict kind (a pool
// of one key has its key's verdict).
function jsonPools(json) {
  const byKey = new Map((json.features || []).map((feature) => [feature.key, feature]));
  return (json.pools || []).map((pool) => {
    const verdict = pool.verdict || ((byKey.get((pool.keys || [])[0]) || {}).verdict) || null;
    return { name: pool.name, version: pool.version, kind: verdict ? verdict.kind : null };
  });
}

function poolName(name, version) {
  return (typeof name === 'string' ? name : String(name)) + (typeof version === 'string' && version !== '' ? ' ' + version : '');
}

// Every row of the answer table (all of them shown first).
async function shownRows(page) {
  const more = page.locator('#answer-more');
  if (await more.isVisible()) await more.click();
  await page.waitForFunction(() => {
    const table = document.getElementById('answer-table');
    return !table || table.dataset.complete === 'true';
  }, null, { timeout: 120000 });
  return page.evaluate(() => Array.from(document.querySelectorAll('#answer-table tbody tr'), (row) => ({
    row: Number(row.dataset.row),
    verdict: row.dataset.verdict,
    pool: row.querySelector('.pool-name').textContent,
  })));
}

// The page data's answer table: one array per column, [n] standing for n
// more of the value before it; ROW(i) is pool i's values by column name.
function columnsOf(report) {
  const table = report.answer_table || { pools: 0, columns: {} };
  const columns = Object.entries(table.columns || {}).map(([name, items]) => {
    const values = [];
    for (const item of items) {
      if (Array.isArray(item)) for (let n = 0; n < item[0]; n++) values.push(values[values.length - 1]);
      else values.push(item);
    }
    return [name, values];
  });
  return (row) => Object.fromEntries(columns.map(([name, values]) => [name, values[row]]));
}

const poolCount = (report) => (report.answer_table || { pools: 0 }).pools || 0;

// Past this many pools the filter and the sorts are left to the smaller
// pages: each rebuilds every row, minutes for 100,000.
const SORTED_POOLS_AT_MOST = 5000;

export async function checkAnswer(check, name, page, report, json) {
  const answer = (json || report).answer;
  const totals = await page.$eval('#answer', (box) => (box.querySelector('.answer-totals') || {}).textContent || '');
  if (answer === null || answer === undefined) {
    check(name + ': the answer says there is no report period', totals.startsWith('No report period'), totals);
    return;
  }
  const phrases = expectedPhrases(answer);
  const missing = phrases.filter((phrase) => !totals.includes(phrase));
  const said = (totals.match(/\d[\d,]* (pools? )?(short|above capacity|at capacity|unused|without a capacity|with spare)/g) || []).length;
  check(name + ': the totals line says each of the ' + phrases.length + ' kinds with pools, and no other', missing.length === 0 && said === phrases.length,
    JSON.stringify({ totals, missing }));
  const rows = await shownRows(page);
  const row = columnsOf(report);
  const expected = json
    ? jsonPools(json)
    : Array.from({ length: poolCount(report) }, (_, i) => ({ name: row(i).name, version: row(i).version, kind: row(i).verdict }));
  const byIndex = rows.slice().sort((a, b) => a.row - b.row);
  const wrong = [];
  if (byIndex.length !== expected.length) wrong.push(byIndex.length + ' rows for ' + expected.length + ' pools');
  expected.forEach((pool, i) => {
    const shown = byIndex[i];
    if (!shown || shown.row !== i || shown.pool !== poolName(pool.name, pool.version) || shown.verdict !== (pool.kind || '')) {
      wrong.push(i + ': ' + JSON.stringify(shown) + ' for ' + JSON.stringify(pool));
    }
  });
  check(name + ': every one of the ' + count(expected.length) + ' pools' + (json ? ' of the JSON' : '') + ' is a row of the answer with its verdict',
    wrong.length === 0, wrong.slice(0, 4).join(' | '));
  const counted = Object.fromEntries(KINDS.map((kind) => [kind, rows.filter((item) => item.verdict === kind).length]));
  check(name + ': the rows of each verdict as many as the answer counts', KINDS.every((kind) => counted[kind] === answer[kind]),
    JSON.stringify(counted));
  const orderFaults = [];
  for (let i = 1; i < rows.length; i++) {
    const [a, b] = [rows[i - 1], rows[i]];
    const [placeA, placeB] = [KINDS.indexOf(a.verdict), KINDS.indexOf(b.verdict)];
    if (placeA > placeB) orderFaults.push(i + ': ' + a.verdict + ' before ' + b.verdict);
    if (placeA === placeB && placeA >= 0) {
      const size = (item) => row(item.row)[SIZE_COLUMN[item.verdict]];
      if (typeof size(b) === 'number' && (typeof size(a) !== 'number' || size(a) < size(b))) orderFaults.push(i + ': ' + size(a) + ' before ' + size(b));
    }
  }
  check(name + ': pools grouped by verdict in order, the largest first in a group', orderFaults.length === 0, orderFaults.slice(0, 4).join(' | '));
  if (poolCount(report) <= SORTED_POOLS_AT_MOST) await checkFilterAndSort(check, name, page, report, answer);
  if (json && Array.isArray(json.costs)) await checkCosts(check, name, page, report, json);
}

const money = (value, currency) =>
  value.toLocaleString('en-US', { minimumFractionDigits: 2, maximumFractionDigits: 2 }) + (currency ? ' ' + currency : '');

// With prices: the costs line says every currency's spare (and short) cost
// of the JSON's costs, and each priced pool's row its spare or short cost.
async function checkCosts(check, name, page, report, json) {
  const line = await page.$eval('#answer', (box) => (box.querySelector('.answer-costs') || {}).textContent || '');
  const said = json.costs.filter((total) => total.spare_per_year > 0).map((total) => money(total.spare_per_year, total.currency))
    .concat(json.costs.filter((total) => total.short_per_year > 0).map((total) => money(total.short_per_year, total.currency)));
  check(name + ': the costs line says each currency\'s spare and short cost of the JSON', said.every((text) => line.includes(text)),
    JSON.stringify({ line, said }));
  const byKey = new Map((json.features || []).map((feature) => [feature.key, feature]));
  const cells = await page.evaluate(() => {
    const headings = Array.from(document.querySelectorAll('#answer-table thead th'), (th) => th.textContent);
    const at = headings.findIndex((text) => /a year/.test(text));
    return Array.from(document.querySelectorAll('#answer-table tbody tr'), (row) => [Number(row.dataset.row), at < 0 ? null : row.cells[at].textContent]);
  });
  const wrong = [];
  for (const [row, text] of cells) {
    const pool = json.pools[row];
    const cost = pool.cost !== undefined ? pool.cost : (byKey.get(pool.keys[0]) || {}).cost;
    let expected = '\u2013';
    if (cost && cost.short_per_year !== null) expected = 'short ' + money(cost.short_per_year, cost.currency);
    else if (cost && cost.spare_per_year !== null) expected = money(cost.spare_per_year, cost.currency);
    if (text !== expected) wrong.push(pool.name + ': ' + text + ' for ' + expected);
  }
  check(name + ': each pool\'s cost a year as the JSON has it', cells.length === json.pools.length && wrong.length === 0, wrong.join(' | '));
}

async function checkFilterAndSort(check, name, page, report, answer) {
  const row = columnsOf(report);
  const filter = page.locator('#answer-filter');
  if (!(await filter.count())) return;
  for (const kind of KINDS.filter((item) => answer[item] > 0)) {
    await filter.selectOption(kind);
    const rows = await shownRows(page);
    check(name + ': the filter "' + kind + '" shows its ' + count(answer[kind]) + ' pools and no other',
      rows.length === answer[kind] && rows.every((item) => item.verdict === kind), rows.length + ' rows');
  }
  await filter.selectOption('');
  const sorts = [
    ['Peak in use', 'descending', (i) => row(i).peak_in_use, -1],
    ['Peak in use', 'ascending', (i) => row(i).peak_in_use, 1],
    ['Pool', 'ascending', (i) => poolName(row(i).name, row(i).version), 1],
  ];
  for (const [title, state, value, direction] of sorts) {
    await page.locator('#answer-table thead th button', { hasText: new RegExp('^' + title + '$') }).click();
    const rows = await shownRows(page);
    const values = rows.map((item) => value(item.row));
    const faults = [];
    for (let i = 1; i < values.length; i++) {
      const [a, b] = [values[i - 1], values[i]];
      if (b === null) continue;
      if (a === null || (direction > 0 ? a > b : a < b)) faults.push(i + ': ' + a + ' then ' + b);
    }
    const heading = await page.locator('#answer-table thead th', { hasText: new RegExp('^' + title + '$') }).getAttribute('aria-sort');
    check(name + ': the answer sorted by ' + title + ' ' + state, faults.length === 0 && heading === state && rows.length === poolCount(report),
      faults.slice(0, 3).join(' | ') + ' ' + heading);
  }
}
