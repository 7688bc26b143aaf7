// The report page's number, date and text formats and the few DOM helpers
// every part of the page builds with. Texts go into the page as textContent
// only: nothing here makes markup of a value.
const kdkFormat = (function () {
  'use strict';

  const DASH = '\u2013';

  function byId(id) {
    return document.getElementById(id);
  }

  function list(value) {
    return Array.isArray(value) ? value : [];
  }

  function element(tag, className, text) {
    const node = document.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined) node.textContent = text;
    return node;
  }

  function addCell(row, text, className) {
    const cell = element('td', className, text);
    row.appendChild(cell);
    return cell;
  }

  // --- Formats ---------------------------------------------------------------

  const wholeNumber = new Intl.NumberFormat('en-US', { maximumFractionDigits: 0 });
  const oneDecimal = new Intl.NumberFormat('en-US', { minimumFractionDigits: 1, maximumFractionDigits: 1 });
  const upToOneDecimal = new Intl.NumberFormat('en-US', { maximumFractionDigits: 1 });
  const money = new Intl.NumberFormat('en-US', { minimumFractionDigits: 2, maximumFractionDigits: 2 });

  function isNumber(value) {
    return typeof value === 'number' && Number.isFinite(value);
  }

  function formatCount(value) {
    return isNumber(value) ? wholeNumber.format(value) : DASH;
  }

  function formatHours(value) {
    return isNumber(value) ? oneDecimal.format(value) : DASH;
  }

  function formatTwoDecimals(value) {
    return isNumber(value) ? value.toFixed(2) : DASH;
  }

  // The usage summary's shares, to two decimals as kdk-usage prints them.
  // An amount of money, grouped, to the cent, with its currency where known:
  // "41,250.00 EUR".
  function formatMoney(value, currency) {
    if (!isNumber(value)) return DASH;
    return money.format(value) + (typeof currency === 'string' && currency !== '' ? ' ' + currency : '');
  }

  function formatSummaryPercent(value) {
    return isNumber(value) ? value.toFixed(2) + ' %' : DASH;
  }

  function formatPercent(value) {
    return isNumber(value) ? upToOneDecimal.format(value) + ' %' : DASH;
  }

  // A trend's licences a month to one decimal, signed, and the month it
  // reaches the capacity: "+1.1 a month, full by 2025-04", "-0.3 a month";
  // a line rounded to 0.0 has a sign only when it still reaches the
  // capacity.
  function formatTrend(perMonth, fullBy) {
    if (!isNumber(perMonth)) return DASH;
    const size = oneDecimal.format(Math.abs(perMonth));
    const full = typeof fullBy === 'string' && fullBy !== '';
    const sign = size === '0.0' ? (full ? '+' : '') : perMonth > 0 ? '+' : '-';
    return sign + size + ' a month' + (full ? ', full by ' + fullBy : '');
  }

  // The month COUNT months after the month NAME ("2025-01" and 3:
  // "2025-04"), or null when NAME is no month.
  function monthAfter(name, count) {
    const m = /^(\d{4})-(\d{2})$/.exec(typeof name === 'string' ? name : '');
    if (!m || !Number.isInteger(count)) return null;
    const index = Number(m[1]) * 12 + Number(m[2]) - 1 + count;
    const month = (index % 12) + 1;
    return String(Math.floor(index / 12)).padStart(4, '0') + '-' + (month < 10 ? '0' : '') + month;
  }

  function formatCapacity(value) {
    if (value === 'infinite') return 'infinite';
    return formatCount(value);
  }

  function formatStamp(value) {
    return typeof value === 'string' ? value.replace('T', ' ') : DASH;
  }

  function textOf(value) {
    if (typeof value === 'string') return value;
    return value === null || value === undefined ? DASH : String(value);
  }

  function plural(count, one, many) {
    return formatCount(count) + ' ' + (count === 1 ? one : many);
  }

  // A licence pool or feature by name and version; a pool without a version
  // by its name alone.
  function poolName(name, version) {
    const named = textOf(name);
    return typeof version === 'string' && version !== '' ? named + ' ' + version : named;
  }

  // The planning share of a report: the licences needed to carry this many
  // percent of the use (a whole percent, 50 to 100; 95 where not given).
  function planningShare(report) {
    const share = report && report.share;
    return Number.isInteger(share) && share >= 50 && share <= 100 ? share : 95;
  }

  function neededTitle(share) {
    return 'Needed for ' + share + ' % of use';
  }

  // A path with a break opportunity after each separator, so a long path
  // wraps between its folders rather than inside a name.
  function appendPath(node, text) {
    const parts = textOf(text).split(/(?<=[\/\\])/);
    parts.forEach((part, i) => {
      if (i > 0) node.appendChild(document.createElement('wbr'));
      node.appendChild(document.createTextNode(part));
    });
    return node;
  }

  function pathCell(row, text, className) {
    const cell = element('td', 'log-text path' + (className ? ' ' + className : ''));
    appendPath(cell, text);
    row.appendChild(cell);
    return cell;
  }

  // The items of a column of the page data (the answer table's, a pool's
  // months) spelt out: [n] stands for n more of the value before it; at
  // most COUNT values.
  function spellRuns(items, count) {
    const values = [];
    for (const item of Array.isArray(items) ? items : []) {
      if (Array.isArray(item)) {
        const last = values.length ? values[values.length - 1] : null;
        for (let n = item[0]; n > 0 && values.length < count; n--) values.push(last);
      } else if (values.length < count) {
        values.push(item);
      }
    }
    return values;
  }

  // --- A log's counts ------------------------------------------------------------

  // A log of many findings or short sessions lists only some on the page,
  // and then says how many it has.
  function findingCount(log) {
    return isNumber(log.finding_count) ? log.finding_count : list(log.findings).length;
  }

  function sessionCount(log) {
    return isNumber(log.session_count) ? log.session_count : list(log.sessions).length;
  }

  // A log the scan stopped in (damage, a read error, a compressed file cut
  // short): its figures end where the reading did.
  function cutShort(log) {
    return log.complete === false;
  }

  return {
    DASH,
    byId,
    list,
    element,
    addCell,
    isNumber,
    formatCount,
    formatHours,
    formatTwoDecimals,
    formatMoney,
    formatSummaryPercent,
    formatPercent,
    formatTrend,
    monthAfter,
    formatCapacity,
    formatStamp,
    textOf,
    plural,
    poolName,
    planningShare,
    neededTitle,
    appendPath,
    pathCell,
    spellRuns,
    findingCount,
    sessionCount,
    cutShort,
  };
})();
