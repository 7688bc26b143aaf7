// The features table: a row per licence pool (feature and version), under a
// pool of several keys a row per key with its kdk-usage summary figures;
// sortable by every column (a pool keeps its keys under it), some columns
// behind "All columns"; the first rows at once and the rest in batches, so a
// report of thousands of features opens fast. A click on a row opens that
// feature's section, or a pool's sizing.
const kdkFeaturesTable = (function () {
  'use strict';

  const { DASH, byId, list, element, addCell, isNumber, formatCount, formatHours, formatTwoDecimals } = kdkFormat;
  const { formatSummaryPercent, formatPercent, formatCapacity, formatStamp, textOf, neededTitle } = kdkFormat;
  const FIRST_ROWS = 100;
  const ROW_BATCH = 250;

  function summaryOf(feature) {
    return feature.summary || {};
  }

  // A capacity sorts as a number, "infinite" above every number.
  function capacityValue(value) {
    if (value === 'infinite') return Infinity;
    return isNumber(value) ? value : null;
  }

  function fillUtilisation(cell, feature) {
    const value = feature.utilisation;
    if (!isNumber(value)) {
      cell.textContent = DASH;
      return;
    }
    const bar = element('span', value >= 1 ? 'bar full' : 'bar');
    const fill = element('span');
    fill.style.width = Math.min(100, Math.max(0, value * 100)) + '%';
    bar.appendChild(fill);
    cell.appendChild(bar);
    cell.appendChild(document.createTextNode(formatPercent(value * 100)));
  }

  // The licences needed for the report's planning share of the use: the
  // verdict's figure, else the share's own of licences_for_use.
  let share = 95;
  let NEEDED = neededTitle(share);

  function neededFor(f) {
    if (f.verdict && isNumber(f.verdict.licences_needed)) return f.verdict.licences_needed;
    const shares = f.licences_for_use || {};
    return isNumber(shares['p' + share]) ? shares['p' + share] : null;
  }

  let FEATURE_COLUMNS = [];

  // Columns of the features table: title, the value it sorts by, and how a
  // cell shows it (a whole number unless said otherwise). Text columns sort
  // A to Z first, number columns largest first.
  function featureColumns() {
    return [
      { title: 'Feature', value: (f) => f.name, text: true },
      { title: 'Version', value: (f) => f.version, text: true },
      { title: 'Capacity', value: (f) => capacityValue(f.capacity), show: (f) => formatCapacity(f.capacity) },
      { title: 'Peak in use', value: (f) => f.peak_in_use },
      { title: 'Peak at', value: (f) => f.peak_at, text: true, stamp: true, show: (f) => formatStamp(f.peak_at) },
      { title: 'Utilisation', value: (f) => f.utilisation, fill: fillUtilisation },
      { title: 'Licence hours', value: (f) => f.licence_hours, show: (f) => formatHours(f.licence_hours) },
      { title: 'Average in use while the logs cover', value: (f) => f.average_in_use, show: (f) => formatTwoDecimals(f.average_in_use) },
      { title: NEEDED, value: neededFor },
      { title: 'Hours at capacity', value: (f) => f.hours_at_capacity, show: (f) => formatHours(f.hours_at_capacity) },
      { title: 'Denials at capacity', value: (f) => f.denials_at_capacity },
      { title: 'Issued', extra: true, value: (f) => f.issued },
      { title: 'Denials', value: (f) => f.denials },
      { title: 'Queued', extra: true, value: (f) => f.queued },
      { title: 'Issued %', extra: true, value: (f) => summaryOf(f).issued_percent, show: (f) => formatSummaryPercent(summaryOf(f).issued_percent) },
      { title: 'Denied %', extra: true, value: (f) => summaryOf(f).denied_percent, show: (f) => formatSummaryPercent(summaryOf(f).denied_percent) },
      { title: 'Queued %', extra: true, value: (f) => summaryOf(f).queued_percent, show: (f) => formatSummaryPercent(summaryOf(f).queued_percent) },
      {
        title: 'Queue granted %',
        extra: true,
        value: (f) => summaryOf(f).queue_granted_percent,
        show: (f) => formatSummaryPercent(summaryOf(f).queue_granted_percent),
      },
      { title: 'Tokens issued', extra: true, value: (f) => summaryOf(f).tokens_issued },
      {
        title: 'Shortest use (min)',
        extra: true,
        value: (f) => summaryOf(f).duration_min_minutes,
        show: (f) => formatTwoDecimals(summaryOf(f).duration_min_minutes),
      },
      {
        title: 'Average use (min)',
        extra: true,
        value: (f) => summaryOf(f).duration_avg_minutes,
        show: (f) => formatTwoDecimals(summaryOf(f).duration_avg_minutes),
      },
      {
        title: 'Longest use (min)',
        extra: true,
        value: (f) => summaryOf(f).duration_max_minutes,
        show: (f) => formatTwoDecimals(summaryOf(f).duration_max_minutes),
      },
      {
        title: 'Capacity issued',
        extra: true,
        value: (f) => capacityValue(summaryOf(f).capacity_issued),
        show: (f) => formatCapacity(summaryOf(f).capacity_issued),
      },
    ];
  }

  function sortValue(column, feature) {
    const value = column.value(feature);
    if (column.text) return typeof value === 'string' ? value : null;
    return typeof value === 'number' && !Number.isNaN(value) ? value : null;
  }

  // Values without a figure go last whichever way the column is sorted.
  function compareValues(a, b, direction) {
    if (a === null || b === null) return a === b ? 0 : a === null ? 1 : -1;
    if (a < b) return -direction;
    if (a > b) return direction;
    return 0;
  }

  // The rows of the features table: one per licence pool (a feature name
  // and version), in order of first appearance. A pool of one key shows its
  // key; a pool of several keys its own figures (utilisation worked out here
  // from its peak and capacity) and a row per key under it. A page without
  // table_pools (one written from a sample report) makes each feature a pool.
  function tablePools(report, features) {
    const given = list(report.table_pools).filter((pool) =>
      pool && Array.isArray(pool.keys) && pool.keys.length > 0 && pool.keys.every((key) => Number.isInteger(key) && features[key]));
    const pools = given.length ? given : features.map((feature, index) => ({ keys: [index] }));
    return pools.map((pool) => {
      if (pool.keys.length === 1) return { keys: pool.keys, figures: features[pool.keys[0]] };
      const first = features[pool.keys[0]];
      const capacity = capacityValue(pool.capacity);
      const utilisation = isNumber(capacity) && capacity > 0 && isNumber(pool.peak_in_use) ? pool.peak_in_use / capacity : null;
      return { keys: pool.keys, figures: Object.assign({}, pool, { name: first.name, version: first.version, utilisation, summary: null }) };
    });
  }

  // A key's kdk-usage summary row, as kdk-usage prints it (two decimals):
  // each figure with its name, the three durations as one, in minutes.
  const percentText = (value) => formatTwoDecimals(value) + ' %';
  const wholeText = (value) => (value === 'infinite' ? 'infinite' : isNumber(value) ? String(value) : DASH);
  const KEY_SUMMARY = [
    { label: 'Denied', meaning: '%age denied', fields: [['denied_percent', percentText]] },
    { label: 'Issued', meaning: '%age issued', fields: [['issued_percent', percentText]] },
    { label: 'Tokens', meaning: 'total tokens issued', fields: [['tokens_issued', wholeText]] },
    { label: 'Queued', meaning: '%age queued', fields: [['queued_percent', percentText]] },
    { label: 'Granted', meaning: '%age of queued requests granted', fields: [['queue_granted_percent', percentText]] },
    {
      label: 'Use',
      meaning: 'shortest / average / longest use in minutes',
      fields: [['duration_min_minutes', formatTwoDecimals], ['duration_avg_minutes', formatTwoDecimals], ['duration_max_minutes', formatTwoDecimals]],
      unit: ' min',
    },
    { label: 'Capacity issued', meaning: 'total capacity issued', fields: [['capacity_issued', wholeText]] },
  ];

  function figureRow(figures) {
    const row = element('tr');
    for (const column of FEATURE_COLUMNS) {
      let cell;
      if (column.fill) {
        cell = addCell(row, undefined, 'num');
        column.fill(cell, figures);
      } else if (column.text) {
        cell = addCell(row, column.show ? column.show(figures) : textOf(column.value(figures)), column.stamp ? 'stamp' : 'log-text');
      } else {
        cell = addCell(row, column.show ? column.show(figures) : formatCount(column.value(figures)), 'num');
      }
      if (column.extra) cell.classList.add('extra');
    }
    return row;
  }

  // A key under a pool of several keys: the key, then its summary row across
  // the other columns the table always shows.
  function keyRow(feature, index) {
    const row = element('tr', 'pool-key');
    row.dataset.feature = String(index);
    row.tabIndex = 0;
    const shown = FEATURE_COLUMNS.filter((column) => !column.extra).length;
    addCell(row, textOf(feature.key), 'log-text key-name');
    const cell = addCell(row, undefined, 'key-summary');
    cell.colSpan = shown - 1;
    const summary = summaryOf(feature);
    for (const item of KEY_SUMMARY) {
      const holder = element('span');
      holder.title = 'kdk-usage summary: ' + item.meaning;
      holder.appendChild(document.createTextNode(item.label + ' '));
      item.fields.forEach(([field, show], i) => {
        if (i > 0) holder.appendChild(document.createTextNode(' / '));
        const figure = element('span');
        figure.dataset.summary = field;
        figure.appendChild(element('b', '', show(summary[field])));
        holder.appendChild(figure);
      });
      if (item.unit) holder.appendChild(document.createTextNode(item.unit));
      cell.appendChild(holder);
    }
    addCell(row, undefined, 'extra').colSpan = FEATURE_COLUMNS.length - shown;
    return row;
  }

  // A pool's rows: its own, then its keys' when it has several.
  function poolRows(pool, index, features) {
    const row = figureRow(pool.figures);
    row.dataset.pool = String(index);
    row.tabIndex = 0;
    if (pool.keys.length === 1) {
      row.dataset.feature = String(pool.keys[0]);
      return [row];
    }
    row.classList.add('pool-of-keys');
    return [row].concat(pool.keys.map((key) => {
      const under = keyRow(features[key], key);
      under.dataset.pool = String(index);
      return under;
    }));
  }

  // Adds the pools' rows to the features table: the first ones now, the
  // others in batches between the browser's other work. Returns each pool's
  // rows as far as built and a function that adds every row still missing
  // at once (before a sort, say).
  function addPoolRows(body, pools, features) {
    const groups = [];
    const addUpTo = (end) => {
      const rows = document.createDocumentFragment();
      while (groups.length < end) {
        const group = poolRows(pools[groups.length], groups.length, features);
        groups.push(group);
        for (const row of group) rows.appendChild(row);
      }
      body.appendChild(rows);
    };
    const addBatch = () => {
      addUpTo(Math.min(pools.length, groups.length + ROW_BATCH));
      if (groups.length < pools.length) setTimeout(addBatch, 0);
    };
    addUpTo(Math.min(pools.length, FIRST_ROWS));
    if (groups.length < pools.length) setTimeout(addBatch, 0);
    return { groups, addMissing: () => addUpTo(pools.length) };
  }

  // Sorts the pools by a column; a pool's keys stay under it, in their order.
  function sortPools(table, pools, groups, columnIndex) {
    const headings = table.tHead.rows[0].cells;
    const column = FEATURE_COLUMNS[columnIndex];
    const current = headings[columnIndex].getAttribute('aria-sort');
    let direction = column.text ? 1 : -1;
    if (current === 'ascending') direction = -1;
    if (current === 'descending') direction = 1;
    for (const heading of headings) heading.setAttribute('aria-sort', 'none');
    headings[columnIndex].setAttribute('aria-sort', direction === 1 ? 'ascending' : 'descending');

    const keyed = groups.map((rows, index) => ({ rows, index, value: sortValue(column, pools[index].figures) }));
    keyed.sort((a, b) => compareValues(a.value, b.value, direction) || a.index - b.index);
    const ordered = document.createDocumentFragment();
    for (const entry of keyed) for (const row of entry.rows) ordered.appendChild(row);
    table.tBodies[0].appendChild(ordered);
  }

  function render(features, pools, openFeature, openPool, planningShare) {
    share = planningShare;
    NEEDED = neededTitle(share);
    FEATURE_COLUMNS = featureColumns();
    const table = byId('features-table');
    const body = table.tBodies[0];
    const { groups, addMissing } = addPoolRows(body, pools, features);
    const headRow = table.tHead.rows[0];
    const toggle = byId('features-all-columns');
    toggle.addEventListener('click', () => {
      const all = table.classList.toggle('all-columns');
      toggle.textContent = all ? 'Fewer columns' : 'All columns';
      toggle.setAttribute('aria-pressed', String(all));
    });
    FEATURE_COLUMNS.forEach((column, index) => {
      const heading = element('th', column.text ? '' : 'num');
      if (column.extra) heading.classList.add('extra');
      heading.setAttribute('scope', 'col');
      heading.setAttribute('aria-sort', 'none');
      const button = element('button', '', column.title);
      button.type = 'button';
      button.addEventListener('click', () => {
        addMissing();
        sortPools(table, pools, groups, index);
      });
      heading.appendChild(button);
      headRow.appendChild(heading);
    });
    // A key's row opens its section; the row of a pool of several keys its
    // sizing under the answer, where the page has it.
    const open = (event) => {
      const row = event.target.closest('tr');
      if (!row) return;
      if (row.dataset.feature !== undefined) openFeature(Number(row.dataset.feature));
      else if (row.dataset.pool !== undefined) openPool(pools[Number(row.dataset.pool)].figures);
    };
    body.addEventListener('click', open);
    body.addEventListener('keydown', (event) => {
      if (event.key === 'Enter') open(event);
    });
  }

  return { render, tablePools, capacityValue };
})();
