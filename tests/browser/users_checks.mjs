// Who uses the licences, on a page against its data and the JSON report
// beside it: each opened section's users tables show every user's longest
// hold and holds over 24 hours as the JSON has them; with a groups file,
// each section's (a feature's, a pool's of several keys) groups table and
// the page data's groups are the JSON's top groups with their figures, and
// the report's use per group is the JSON's pools' groups summed; without
// one, no groups anywhere. CHECK(label, passed, detail) is the run's.
import { shownUsers } from './page_data_checks.mjs';

const DASH = '\u2013';
const TOP = 10;
const GROUPS_IN_FULL = 20;

const count = (n) => (typeof n === 'number' ? n.toLocaleString('en-US') : DASH);
const oneDecimal = (n) => n.toLocaleString('en-US', { minimumFractionDigits: 1, maximumFractionDigits: 1 });
const hoursText = (n) => (typeof n === 'number' ? oneDecimal(n) : DASH);
const shareText = (share) => (typeof share === 'number' ? (share * 100).toLocaleString('en-US', { maximumFractionDigits: 1 }) + ' %' : DASH);

function moneyText(amount, currency) {
  if (typeof amount !== 'number') return DASH;
  const text = amount.toLocaleString('en-US', { minimumFractionDigits: 2, maximumFractionDigits: 2 });
  return typeof currency === 'string' && currency !== '' ? text + ' ' + currency : text;
}

// "1 d 6 h", "2 h 10 min", "45 min": a hold to the minute; a dash for none.
function holdText(hours) {
  if (typeof hours !== 'number' || hours <= 0) return DASH;
  const minutes = Math.round(hours * 60);
  const parts = [];
  if (Math.floor(minutes / 1440)) parts.push(Math.floor(minutes / 1440) + ' d');
  if (Math.floor((minutes % 1440) / 60)) parts.push(Math.floor((minutes % 1440) / 60) + ' h');
  if (minutes % 60 || !parts.length) parts.push((minutes % 60) + ' min');
  return parts.join(' ');
}

function figure(item, key) {
  return item && typeof item[key] === 'number' && Number.isFinite(item[key]) ? item[key] : 0;
}

// The JSON's groups the page shows, in the JSON's order: all up to twenty,
// else the top ten by licence hours and by denials (as the users are
// picked).
export function shownGroups(groups) {
  const list = Array.isArray(groups) ? groups : [];
  if (list.length <= GROUPS_IN_FULL) return list;
  const places = new Set();
  for (const key of ['licence_hours', 'denials']) {
    list
      .map((group, place) => ({ group, place }))
      .filter(({ group }) => figure(group, key) > 0)
      .sort((a, b) => figure(b.group, key) - figure(a.group, key))
      .slice(0, TOP)
      .forEach(({ place }) => places.add(place));
  }
  return list.filter((_, place) => places.has(place));
}

function same(a, b) {
  return JSON.stringify(a) === JSON.stringify(b);
}

// The JSON's item for a feature of the page (by key) or a pool (by name and
// version); a pool of one key is its key.
function jsonFeature(json, feature) {
  return (json.features || []).find((item) => item.key === feature.key) || {};
}

function jsonPool(json, pool) {
  return (json.pools || []).find((item) => item.name === pool.name && item.version === pool.version) || {};
}

// Object keys in one order, so that same() compares contents only.
function sorted(value) {
  if (Array.isArray(value)) return value.map(sorted);
  if (value === null || typeof value !== 'object') return value;
  return Object.fromEntries(Object.keys(value).sort().map((key) => [key, sorted(value[key])]));
}

// The page data against the JSON: each sized pool's users the JSON pool's
// top users (the features' are page_data_checks.mjs's); each feature's and
// sized pool's groups the JSON's shown groups as they are, with the count
// of the others; none at all where the JSON has none.
export function usersAndGroupsDataDifferences(page, json) {
  const differences = [];
  (page.pool_sizing || []).forEach((pool, i) => {
    if (!same(sorted(pool.users), sorted(shownUsers(jsonPool(json, pool).users)))) differences.push('pool ' + i + ' users');
  });
  const compare = (where, pageItem, jsonItem) => {
    const expected = shownGroups(jsonItem.groups);
    if (!Array.isArray(jsonItem.groups)) {
      if (pageItem.groups !== undefined) differences.push(where + ' has groups the JSON has not');
      return;
    }
    if (!same(sorted(pageItem.groups), sorted(expected))) differences.push(where + ' groups: ' + JSON.stringify(pageItem.groups).slice(0, 200));
    const leftOut = jsonItem.groups.length - expected.length;
    if ((pageItem.groups_left_out || 0) !== leftOut) differences.push(where + ' groups_left_out ' + pageItem.groups_left_out + ' vs ' + leftOut);
  };
  (page.features || []).forEach((feature, i) => compare('feature ' + i, feature, jsonFeature(json, feature)));
  (page.pool_sizing || []).forEach((pool, i) => compare('pool ' + i, pool, jsonPool(json, pool)));
  const grouped = (json.features || []).some((feature) => Array.isArray(feature.groups));
  if (grouped !== Array.isArray(page.group_totals)) differences.push('group_totals ' + (grouped ? 'missing' : 'without groups'));
  return differences;
}

// The report's use per group from the JSON alone: every pool's groups (a
// pool of one key: its key's) summed, its cost a year per currency of the
// pool's price.
function expectedTotals(json) {
  const byKey = new Map((json.features || []).map((feature) => [feature.key, feature]));
  const totals = new Map();
  for (const pool of json.pools || []) {
    const item = (pool.keys || []).length === 1 ? byKey.get(pool.keys[0]) || {} : pool;
    const currency = item.cost && typeof item.cost.currency === 'string' ? item.cost.currency : '';
    for (const group of item.groups || []) {
      if (!totals.has(group.group)) totals.set(group.group, { hours: 0, denials: 0, issued: 0, costs: new Map() });
      const total = totals.get(group.group);
      total.hours += group.licence_hours;
      total.denials += group.denials;
      total.issued += group.issued;
      if (typeof group.cost_per_year === 'number') total.costs.set(currency, (total.costs.get(currency) || 0) + group.cost_per_year);
    }
  }
  return totals;
}

// Shown hours or money within the rounding of the figure worked out here
// (sums in another order may differ in their last bits).
function near(shown, expected, step) {
  const value = Number(String(shown).replace(/,/g, '').replace(/ [A-Z]+$/, ''));
  return Math.abs(value - expected) <= step / 2 + 1e-9 * Math.max(1, Math.abs(expected));
}

// The rows of the tables in SELECTOR: per table its headings and each row's
// cell texts.
function tablesIn(page, selector) {
  return page.evaluate((scope) => Array.from(document.querySelectorAll(scope), (table) => ({
    headings: Array.from(table.tHead.rows[0].cells, (cell) => cell.textContent),
    rows: Array.from(table.tBodies[0].rows, (row) => Array.from(row.cells, (cell) => cell.textContent)),
  })), selector);
}

// The rows a groups table must show of ITEM's JSON groups.
function expectedGroupRows(jsonItem, priced) {
  const currency = jsonItem.cost && typeof jsonItem.cost.currency === 'string' ? jsonItem.cost.currency : null;
  return shownGroups(jsonItem.groups).map((group) => {
    const row = [group.group, hoursText(group.licence_hours), shareText(group.share), count(group.denials), count(group.issued)];
    if (priced) row.push(moneyText(group.cost_per_year, currency));
    return row;
  });
}

const USER_HEADINGS = ['User', 'Licence hours', 'Issued', 'Denials', 'Longest hold', 'Holds > 24 h'];

// The users tables and the groups table of the built section SELECTOR
// against JSON_ITEM.
async function checkSection(check, label, page, selector, jsonItem, grouped, priced) {
  const users = new Map((jsonItem.users || []).map((user) => [user.user, user]));
  const tables = await tablesIn(page, selector + ' .users-table');
  const wrong = [];
  for (const table of tables) {
    if (!same(table.headings, USER_HEADINGS)) wrong.push('headings ' + table.headings.join('|'));
    for (const row of table.rows) {
      const user = users.get(row[0]);
      const expected = user && [user.user, hoursText(user.licence_hours), count(user.issued), count(user.denials), holdText(user.longest_hold_hours), count(user.holds_over_24_hours)];
      if (!same(row, expected)) wrong.push(JSON.stringify(row) + ' vs ' + JSON.stringify(expected));
    }
  }
  const rows = tables.reduce((n, table) => n + table.rows.length, 0);
  check(label + ' users tables: each user\'s longest hold and holds over 24 hours (' + rows + ' rows)', wrong.length === 0, wrong.slice(0, 3).join(' | '));
  const groupTables = await tablesIn(page, selector + ' .groups-table');
  if (!grouped) {
    check(label + ' shows no groups without a groups file', groupTables.length === 0, String(groupTables.length));
    return;
  }
  const expected = expectedGroupRows(jsonItem, priced);
  const headings = ['Group', 'Licence hours', 'Share', 'Denials', 'Issued'].concat(priced ? ['Cost a year'] : []);
  const shown = groupTables[0] || { headings: [], rows: [] };
  check(label + ' groups table: the JSON\'s ' + expected.length + ' groups with their figures',
    groupTables.length === (expected.length ? 1 : 0) && (!expected.length || (same(shown.headings, headings) && same(shown.rows, expected))),
    JSON.stringify(shown.rows).slice(0, 300) + ' vs ' + JSON.stringify(expected).slice(0, 300));
}

// The report's use per group under the answer against the JSON's pools.
async function checkTotals(check, name, page, json, priced) {
  const shown = await page.evaluate(() => {
    const section = document.getElementById('groups');
    const table = document.getElementById('group-totals-table');
    return {
      hidden: section.hidden,
      headings: table ? Array.from(table.tHead.rows[0].cells, (cell) => cell.textContent) : [],
      rows: table ? Array.from(table.tBodies[0].rows, (row) => Array.from(row.cells, (cell) => cell.textContent)) : [],
    };
  });
  const totals = expectedTotals(json);
  const wrong = [];
  if (shown.hidden) wrong.push('the section is hidden');
  const headings = ['Group', 'Licence hours', 'Denials', 'Issued'].concat(priced ? ['Cost a year'] : []);
  if (!same(shown.headings, headings)) wrong.push('headings ' + shown.headings.join('|'));
  if (shown.rows.length !== totals.size) wrong.push(shown.rows.length + ' rows for ' + totals.size + ' groups');
  let last = Infinity;
  for (const row of shown.rows) {
    const total = totals.get(row[0]);
    if (!total) {
      wrong.push('no group ' + row[0]);
      continue;
    }
    if (!near(row[1], total.hours, 0.1) || row[2] !== count(total.denials) || row[3] !== count(total.issued)) wrong.push(JSON.stringify(row));
    if (priced) {
      const amounts = row[4] === DASH ? [] : row[4].split(', ');
      const currencies = [...total.costs.keys()];
      const fits = amounts.length === currencies.length && amounts.every((amount, i) => {
        const currency = currencies[i];
        return (currency === '' ? !/ [A-Z]+$/.test(amount) : amount.endsWith(' ' + currency)) && near(amount, total.costs.get(currency), 0.01);
      });
      if (!fits) wrong.push(row[0] + ' costs ' + row[4] + ' vs ' + JSON.stringify([...total.costs]));
    }
    if (total.hours > last + 1e-9) wrong.push('not by licence hours at ' + row[0]);
    last = total.hours;
  }
  check(name + ': use per group is the JSON\'s pools\' groups summed (' + totals.size + ' groups' + (priced ? ', costs per currency' : '') + ')', wrong.length === 0, wrong.slice(0, 4).join(' | '));
}

// FEATURES and POOLS: the indexes of the feature and pool sections to look
// at; OPEN_FEATURE(index) opens and builds a feature's. Without a JSON
// beside the page, its own data stands in.
export async function checkUsersAndGroups(check, name, page, report, json, features, pools, openFeature) {
  const grouped = Array.isArray(report.group_totals);
  const priced = Array.isArray(report.costs);
  for (const index of features) {
    await openFeature(page, index);
    const feature = (report.features || [])[index];
    await checkSection(check, name + ': feature ' + index, page, '#feature-' + index, json ? jsonFeature(json, feature) : feature, grouped, priced);
  }
  for (const index of pools) {
    const section = '#pool-' + index;
    await page.$eval(section, (details) => { details.open = true; });
    await page.waitForSelector(section + ' .users');
    const pool = report.pool_sizing[index];
    await checkSection(check, name + ': pool ' + index, page, section, json ? jsonPool(json, pool) : pool, grouped, priced);
  }
  if (grouped && json) {
    await checkTotals(check, name, page, json, priced);
  } else if (!grouped) {
  } else {
    const hidden = await page.$eval('#groups', (section) => section.hidden);
    check(name + ': no use per group without a groups file', hidden);
  }
}
