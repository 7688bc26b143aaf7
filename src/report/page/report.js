// The report page: reads the report from the inert JSON block and builds the
// header, the features table, a section per feature, the server runs and the
// findings. Every text from a log goes into the page as textContent only:
// none becomes markup, a URL or a handler.
(function () {
  'use strict';

  const charts = kdkCharts;
  const coverage = kdkCoverage;
  const { DASH, byId, list, element, addCell, isNumber, formatCount, formatHours, formatTwoDecimals } = kdkFormat;
  const { formatSummaryPercent, formatPercent, formatCapacity, formatStamp, textOf, plural } = kdkFormat;
  // Reports with at most this many features open every feature's section.
  const OPEN_ALL_UP_TO = 12;
  const TOP_USERS = 10;
  // The features table gets its first rows at once and the rest in batches
  // once the page shows, so a report of thousands of features opens fast.
  const FIRST_ROWS = 100;
  const ROW_BATCH = 250;
  // Chart width while printing: an A4 or Letter page between its margins.
  const PRINT_WIDTH = 680;

  // Every drawn chart, to redraw it when the window is resized or printed.
  const drawnCharts = [];

  // --- Header ---------------------------------------------------------------

  // A log of many findings or short sessions lists only some on the page,
  // and then says how many it has.
  function findingCount(log) {
    return isNumber(log.finding_count) ? log.finding_count : list(log.findings).length;
  }

  function sessionCount(log) {
    return isNumber(log.session_count) ? log.session_count : list(log.sessions).length;
  }

  // Findings per log, and server runs no log holds and logs that overlap:
  // a log set with either never reads "no findings".
  function renderVerdict(logs, report) {
    const verdict = byId('integrity-verdict');
    const runProblems = coverage.runProblemsText(report);
    const runLink = (text) => {
      const link = element('a', 'bad', text);
      link.setAttribute('href', '#coverage');
      verdict.appendChild(link);
    };
    if (logs.every((log) => findingCount(log) === 0)) {
      if (runProblems) runLink('Verified: no findings in the lines; ' + runProblems);
      else verdict.appendChild(element('span', 'ok', 'Verified: no findings'));
      return;
    }
    for (const log of logs) {
      const count = findingCount(log);
      if (count === 0) continue;
      const text = plural(count, 'finding', 'findings') + ': lines missing or altered in ' + textOf(log.path);
      const link = element('a', 'bad log-text', text);
      link.setAttribute('href', '#findings');
      verdict.appendChild(link);
    }
    if (runProblems) runLink(runProblems);
  }

  function addOverview(overview, term, description) {
    overview.appendChild(element('dt', '', term));
    overview.appendChild(element('dd', 'log-text', description));
  }

  function renderOverview(report, logs, features) {
    const overview = byId('report-overview');
    const selection = report.selection || {};
    const period = report.period || {};
    const records = logs.reduce((sum, log) => sum + (isNumber(log.records) ? log.records : 0), 0);
    const untimed = logs.reduce((sum, log) => sum + (isNumber(log.records_without_time) ? log.records_without_time : 0), 0);
    addOverview(overview, 'Selected features', selection.features ? textOf(selection.features) : 'all');
    addOverview(overview, 'Selected from', selection.from ? textOf(selection.from) : 'the start of the logs');
    addOverview(overview, 'Selected to', selection.to ? textOf(selection.to) : 'the end of the logs');
    addOverview(overview, 'Report period', coverage.periodText(period));
    addOverview(overview, 'Records counted', formatCount(records) + (untimed ? ' (' + formatCount(untimed) + ' without a time)' : ''));
    addOverview(overview, 'Logs', formatCount(logs.length));
    const leftOut = isNumber(report.features_left_out) ? report.features_left_out : 0;
    addOverview(overview, 'Features', leftOut
      ? formatCount(features.length + leftOut) + ': the ' + formatCount(features.length) +
        ' that matter most in full (denials and hours at capacity, denials, licence hours); ' + formatCount(leftOut) +
        ' more left out of this page (kdk-report --json lists every feature)'
      : formatCount(features.length));
  }

  // The record lines a log holds that no figure counts, and why.
  function leftOutText(leftOut) {
    const parts = [];
    const reasons = [
      ['failed_verification', 'failed verification'],
      ['encoded_layout', 'in an encoded layout'],
      ['not_selected', 'not selected'],
    ];
    for (const [key, reason] of reasons) {
      if (leftOut && isNumber(leftOut[key]) && leftOut[key] > 0) parts.push(formatCount(leftOut[key]) + ' ' + reason);
    }
    return parts.length ? parts.join(', ') : 'none';
  }

  // Past this many logs the logs table starts folded behind one line.
  const LOGS_OPEN_UP_TO = 10;

  function renderLogsTable(logs, report) {
    const period = report.period || {};
    const records = logs.reduce((sum, log) => sum + (isNumber(log.records) ? log.records : 0), 0);
    const findings = logs.reduce((sum, log) => sum + findingCount(log), 0);
    const withFindings = logs.filter((log) => findingCount(log) > 0).length;
    const leftOut = {};
    for (const log of logs) {
      for (const [key, count] of Object.entries(log.left_out || {})) {
        if (isNumber(count)) leftOut[key] = (leftOut[key] || 0) + count;
      }
    }
    byId('logs-summary').textContent = formatCount(logs.length) + ' logs, ' + coverage.periodRange(period) + ', ' + formatCount(records) + ' records, ' + formatCount(findings) + ' findings' +
      (withFindings ? ' in ' + formatCount(withFindings) + ' logs' : '') +
      '; record lines left out: ' + leftOutText(leftOut);
    if (logs.length > LOGS_OPEN_UP_TO) byId('logs-details').open = false;
    const body = byId('logs-table').tBodies[0];
    for (const log of logs) {
      const row = element('tr');
      addCell(row, textOf(log.path), 'log-text');
      addCell(row, formatStamp(log.first_stamp));
      addCell(row, formatStamp(log.last_stamp));
      addCell(row, formatHours(log.covered_hours), 'num');
      addCell(row, formatCount(log.size), 'num');
      addCell(row, formatCount(log.records), 'num');
      addCell(row, formatCount(log.records_without_time), 'num');
      addCell(row, formatCount(sessionCount(log)), 'num');
      addCell(row, formatCount(findingCount(log)), 'num');
      addCell(row, leftOutText(log.left_out));
      addCell(row, log.incomplete_last_line ? 'incomplete' : 'complete');
      body.appendChild(row);
    }
  }

  // The files passed over: not usage logs, and copies of a log read.
  function renderSkipped(skipped) {
    const box = byId('skipped-files');
    for (const file of skipped) {
      const reason = file.reason === 'copy' && typeof file.copy_of === 'string'
        ? 'a copy of ' + textOf(file.copy_of) : textOf(file.reason);
      box.appendChild(element('li', 'log-text', 'Skipped ' + textOf(file.path) + ': ' + reason));
    }
    box.hidden = skipped.length === 0;
  }

  // --- Features table -------------------------------------------------------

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

  // Columns of the features table: title, the value it sorts by, and how a
  // cell shows it (a whole number unless said otherwise). Text columns sort
  // A to Z first, number columns largest first.
  const FEATURE_COLUMNS = [
    { title: 'Feature', value: (f) => f.name, text: true },
    { title: 'Version', value: (f) => f.version, text: true },
    { title: 'Capacity', value: (f) => capacityValue(f.capacity), show: (f) => formatCapacity(f.capacity) },
    { title: 'Peak in use', value: (f) => f.peak_in_use },
    { title: 'Peak at', value: (f) => f.peak_at, text: true, stamp: true, show: (f) => formatStamp(f.peak_at) },
    { title: 'Utilisation', value: (f) => f.utilisation, fill: fillUtilisation },
    { title: 'Licence hours', value: (f) => f.licence_hours, show: (f) => formatHours(f.licence_hours) },
    { title: 'Average in use while the logs cover', value: (f) => f.average_in_use, show: (f) => formatTwoDecimals(f.average_in_use) },
    { title: 'For 95% of use', value: (f) => (f.licences_for_use ? f.licences_for_use.p95 : null) },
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

  function renderFeaturesTable(features, pools, openFeature, openPool) {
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

  // --- Feature sections -----------------------------------------------------

  // RESOLUTION, when given, says under the chart what it shows coarser than
  // the data's hour or day.
  function addChart(parent, title, kind, draw, withReadout, resolution) {
    parent.appendChild(element('h4', '', title));
    const box = element('div', 'chart-box');
    box.dataset.chart = kind;
    parent.appendChild(box);
    const readout = withReadout ? element('div', 'readout') : null;
    if (readout) parent.appendChild(readout);
    if (resolution) parent.appendChild(element('p', 'note resolution', resolution));
    const redraw = draw(box, box.clientWidth || 640, readout);
    if (redraw) drawnCharts.push({ box, redraw, width: box.clientWidth });
  }

  function addFigure(parent, label, value) {
    const figure = element('span');
    figure.appendChild(document.createTextNode(label + ': '));
    figure.appendChild(element('b', 'log-text', value));
    parent.appendChild(figure);
  }

  function featureFigures(feature) {
    const figures = element('div', 'figures');
    addFigure(figures, 'Key', textOf(feature.key));
    addFigure(figures, 'Capacity', formatCapacity(feature.capacity));
    addFigure(figures, 'Peak in use', formatCount(feature.peak_in_use) + (feature.peak_at ? ' at ' + formatStamp(feature.peak_at) : ''));
    addFigure(figures, 'Licence hours', formatHours(feature.licence_hours));
    addFigure(figures, 'Issued', formatCount(feature.issued));
    addFigure(figures, 'Denials', formatCount(feature.denials));
    addFigure(figures, 'Queued', formatCount(feature.queued));
    return figures;
  }

  function usersTable(title, users, emptyText) {
    const holder = element('div');
    holder.appendChild(element('h4', '', title));
    if (!users.length) {
      holder.appendChild(element('p', 'note', emptyText));
      return holder;
    }
    const table = element('table', 'data users-table');
    const head = table.createTHead().insertRow();
    for (const heading of ['User', 'Licence hours', 'Issued', 'Denials']) {
      head.appendChild(element('th', heading === 'User' ? '' : 'num', heading));
    }
    const body = table.createTBody();
    for (const user of users) {
      const row = body.insertRow();
      addCell(row, textOf(user.user), 'log-text');
      addCell(row, formatHours(user.licence_hours), 'num');
      addCell(row, formatCount(user.issued), 'num');
      addCell(row, formatCount(user.denials), 'num');
    }
    holder.appendChild(table);
    return holder;
  }

  function topUsers(feature) {
    const users = list(feature.users);
    const figure = (user, key) => (isNumber(user[key]) ? user[key] : 0);
    const byHours = users
      .filter((user) => figure(user, 'licence_hours') > 0)
      .sort((a, b) => figure(b, 'licence_hours') - figure(a, 'licence_hours'))
      .slice(0, TOP_USERS);
    const byDenials = users
      .filter((user) => figure(user, 'denials') > 0)
      .sort((a, b) => figure(b, 'denials') - figure(a, 'denials'))
      .slice(0, TOP_USERS);
    const holder = element('div', 'users');
    holder.appendChild(usersTable('Top users by licence hours', byHours, 'No licence hours in this period.'));
    holder.appendChild(usersTable('Top users by denials', byDenials, 'No denials in this period.'));
    return holder;
  }

  // --- Sizing: the answer, the utilisation curve, what if N licences -------

  // From licence_levels (see docs/report-json.md): the hours during which
  // more than N licences were wanted, and the licence hours N would not
  // have carried.
  function whatIf(levels, n) {
    let hoursOver = 0;
    let licenceHoursShort = 0;
    let below = 0;
    for (const level of levels) {
      if (level.in_use > n) {
        if (hoursOver === 0) hoursOver = level.hours;
        licenceHoursShort += (level.in_use - Math.max(below, n)) * level.hours;
      }
      below = level.in_use;
    }
    return { hoursOver, licenceHoursShort };
  }

  function poolLabel(pool) {
    return textOf(pool.name) + ' ' + textOf(pool.version);
  }

  function poolKey(pool) {
    return textOf(pool.name) + '\u0000' + textOf(pool.version);
  }

  // The answer at the top: pools whose use never came near their capacity,
  // and pools that were at capacity with denials there.
  function renderAnswer(pools, poolsWithCapacity) {
    const box = byId('answer');
    const withCapacity = pools.filter((p) => isNumber(p.capacity) && p.capacity > 0);
    if (withCapacity.length === 0 && !(poolsWithCapacity > 0)) {
      box.appendChild(element('p', 'note', 'Capacity is not recorded in these logs: the sizing figures below show the use alone.'));
      return;
    }
    const idle = withCapacity.filter((p) => p.licences_for_use && p.licences_for_use.p99 * 2 <= p.capacity);
    const short = withCapacity.filter((p) => p.hours_at_capacity > 0 && p.denials_at_capacity > 0);
    const addList = (title, items, say) => {
      box.appendChild(element('h3', '', title));
      const listElement = element('ul', 'answer-list');
      for (const pool of items) {
        const item = element('li');
        item.appendChild(element('b', 'log-text', poolLabel(pool)));
        item.appendChild(document.createTextNode(': ' + say(pool)));
        listElement.appendChild(item);
      }
      if (items.length === 0) listElement.appendChild(element('li', 'note', 'none'));
      box.appendChild(listElement);
    };
    addList('More licences than the use needs', idle, (p) =>
      formatCount(p.licences_for_use.p99) + ' licences carried 99% of the use; capacity ' + formatCount(p.capacity) + ', peak ' + formatCount(p.peak_in_use));
    addList('At capacity, with denials there', short, (p) =>
      formatHours(p.hours_at_capacity) + ' hours at capacity ' + formatCount(p.capacity) + ', ' + formatCount(p.denials_at_capacity) + ' denials at capacity (' + formatCount(p.denials_below_capacity) + ' below it)');
  }

  // Pools of several keys: each its own sizing figures, curve and what-if,
  // built when first opened. Returns a function that opens the section of
  // the pool of a name and version (of the features table's pool FIGURES),
  // where there is one.
  function renderPoolSizing(pools) {
    const sections = new Map();
    const openPool = (figures) => {
      const details = sections.get(poolKey(figures));
      if (!details) return;
      details.open = true;
      details.scrollIntoView({ block: 'start' });
    };
    if (pools.length === 0) return openPool;
    const box = byId('answer');
    box.appendChild(element('h3', '', 'Licence pools of several keys'));
    pools.forEach((pool, index) => {
      const details = element('details', 'pool-sizing');
      details.id = 'pool-' + index;
      const summary = element('summary');
      summary.appendChild(element('span', 'feature-name log-text', poolLabel(pool)));
      summary.appendChild(element('span', 'feature-key log-text', list(pool.keys).map(textOf).join(' + ')));
      details.appendChild(summary);
      details.addEventListener('toggle', () => {
        if (details.open && details.childElementCount === 1) details.appendChild(sizingBlock(pool));
      });
      box.appendChild(details);
      if (!sections.has(poolKey(pool))) sections.set(poolKey(pool), details);
    });
    return openPool;
  }

  // Licences (1 to the peak, upwards) against the hours with at least that
  // many in use: a step line on a canvas; the capacity (red, dashed) and the
  // 90/95/99% points (green) marked. The canvas carries what it shows in
  // data attributes for a reader or a test.
  function utilisationCurve(feature) {
    const levels = feature.licence_levels;
    const width = 600;
    const height = 220;
    const left = 48;
    const bottom = 28;
    const peak = levels[levels.length - 1].in_use;
    const capacity = isNumber(feature.capacity) && feature.capacity > 0 ? feature.capacity : null;
    const top = Math.max(peak, capacity || 0);
    const maxHours = levels[0].hours || 1;
    const x = (hours) => left + (hours / maxHours) * (width - left - 8);
    const y = (licences) => height - bottom - (licences / top) * (height - bottom - 8);
    const canvas = element('canvas', 'curve');
    const ratio = window.devicePixelRatio || 1;
    canvas.width = width * ratio;
    canvas.height = height * ratio;
    canvas.style.width = width + 'px';
    canvas.style.maxWidth = '100%';
    canvas.setAttribute('role', 'img');
    canvas.setAttribute('aria-label', 'Utilisation curve: hours with at least N licences in use');
    const shares = feature.licences_for_use;
    canvas.dataset.points = JSON.stringify(levels.map((level) => [level.in_use, level.hours]));
    canvas.dataset.shares = JSON.stringify([shares.p90, shares.p95, shares.p99]);
    canvas.dataset.capacity = capacity === null ? '' : String(capacity);
    const ctx = canvas.getContext('2d');
    ctx.scale(ratio, ratio);
    ctx.font = '11px sans-serif';
    ctx.strokeStyle = '#888';
    ctx.beginPath();
    ctx.moveTo(left, 8);
    ctx.lineTo(left, height - bottom);
    ctx.lineTo(width - 8, height - bottom);
    ctx.stroke();
    ctx.fillStyle = '#333';
    ctx.textAlign = 'right';
    ctx.fillText(formatCount(top), left - 4, y(top) + 4);
    ctx.fillText('0', left - 4, height - bottom + 4);
    ctx.fillText(formatHours(maxHours) + ' h', width - 8, height - 8);
    ctx.textAlign = 'left';
    ctx.fillText('hours with at least N in use', left, height - 8);
    ctx.strokeStyle = '#2563eb';
    ctx.lineWidth = 2;
    ctx.beginPath();
    let below = 0;
    ctx.moveTo(x(levels[0].hours), y(0));
    for (const level of levels) {
      ctx.lineTo(x(level.hours), y(below));
      ctx.lineTo(x(level.hours), y(level.in_use));
      below = level.in_use;
    }
    ctx.lineTo(x(0), y(below));
    ctx.stroke();
    ctx.lineWidth = 1;
    const mark = (licences, text, colour, dashed) => {
      ctx.strokeStyle = colour;
      ctx.fillStyle = colour;
      ctx.setLineDash(dashed ? [4, 3] : []);
      ctx.beginPath();
      ctx.moveTo(left, y(licences));
      ctx.lineTo(width - 8, y(licences));
      ctx.stroke();
      ctx.setLineDash([]);
      ctx.textAlign = 'right';
      ctx.fillText(text, width - 10, y(licences) - 3);
    };
    if (capacity) mark(capacity, 'capacity ' + formatCount(capacity), '#b91c1c', true);
    const shareText = [90, 95, 99].map((share, i) => share + '%: ' + formatCount([shares.p90, shares.p95, shares.p99][i]));
    ctx.fillStyle = '#15803d';
    ctx.textAlign = 'left';
    ctx.fillText('licences for ' + shareText.join(', '), left + 6, 18);
    for (const licences of [shares.p90, shares.p95, shares.p99]) {
      ctx.fillRect(left - 6, y(licences) - 1, 6, 2);
    }
    return canvas;
  }

  function sizingBlock(feature) {
    const block = element('div', 'sizing');
    if (!Array.isArray(feature.licence_levels) || feature.licence_levels.length === 0) {
      block.appendChild(element('p', 'note', 'No use inside the report period.'));
      return block;
    }
    const figures = element('div', 'figures');
    addFigure(figures, 'Average in use while the logs cover', formatTwoDecimals(feature.average_in_use));
    addFigure(figures, 'Hours in use', formatHours(feature.hours_in_use));
    const shares = feature.licences_for_use;
    addFigure(figures, 'Licences for 90 / 95 / 99% of use', [shares.p90, shares.p95, shares.p99].map(formatCount).join(' / '));
    if (isNumber(feature.hours_at_capacity)) {
      addFigure(figures, 'Hours at capacity', formatHours(feature.hours_at_capacity));
      addFigure(figures, 'Denials at / below capacity', formatCount(feature.denials_at_capacity) + ' / ' + formatCount(feature.denials_below_capacity));
    }
    block.appendChild(figures);
    block.appendChild(element('h4', '', 'Utilisation curve'));
    const box = element('div', 'chart-box curve-box');
    box.appendChild(utilisationCurve(feature));
    block.appendChild(box);
    const form = element('div', 'what-if');
    const inputLabel = element('label', '', 'What if N licences: N = ');
    const input = element('input');
    input.type = 'number';
    input.min = '0';
    input.step = '1';
    const peak = feature.licence_levels[feature.licence_levels.length - 1].in_use;
    input.value = String(isNumber(feature.capacity) && feature.capacity > 0 ? feature.capacity : peak);
    inputLabel.appendChild(input);
    form.appendChild(inputLabel);
    const result = element('p', 'what-if-result');
    const over = element('b', 'what-if-hours');
    const shortBy = element('b', 'what-if-licence-hours');
    result.appendChild(over);
    result.appendChild(document.createTextNode(' hours with more than N wanted; '));
    result.appendChild(shortBy);
    result.appendChild(document.createTextNode(' licence hours N would not have carried.'));
    form.appendChild(result);
    const update = () => {
      const n = Math.max(0, Math.floor(Number(input.value) || 0));
      const figuresForN = whatIf(feature.licence_levels, n);
      over.textContent = figuresForN.hoursOver.toFixed(2);
      shortBy.textContent = figuresForN.licenceHoursShort.toFixed(2);
    };
    input.addEventListener('input', update);
    update();
    block.appendChild(form);
    return block;
  }

  function buildFeatureBody(body, feature, span) {
    body.appendChild(featureFigures(feature));
    body.appendChild(sizingBlock(feature));
    // Notes when the page carries the feature's older use in coarser steps.
    const notes = charts.resolutionNotes(feature) || {};
    addChart(
      body,
      notes.usage ? 'Licences in use (peak)' : 'Licences in use (hourly peak)',
      'usage',
      (box, width) => charts.usageChart(box, feature, span, width),
      false,
      notes.usage
    );
    addChart(
      body,
      'Peak in use by day and hour of day',
      'heatmap',
      (box, width, readout) => charts.heatMap(box, feature, span, width, readout),
      true,
      notes.heatmap
    );
    addChart(
      body,
      notes.denialsTitle || 'Denials per day',
      'denials',
      (box, width) => charts.denialsChart(box, feature, span, width),
      false,
      notes.denials
    );
    body.appendChild(topUsers(feature));
  }

  // Sections are built when they are open and near the screen, so a report
  // of thousands of features loads as fast as a small one.
  function renderFeatureSections(features, span) {
    const container = byId('feature-sections');
    const built = new WeakSet();
    const observer = new IntersectionObserver(
      (entries) => {
        for (const entry of entries) {
          const details = entry.target.parentElement;
          if (!entry.isIntersecting || !details.open || built.has(entry.target)) continue;
          built.add(entry.target);
          observer.unobserve(entry.target);
          buildFeatureBody(entry.target, features[Number(entry.target.dataset.feature)], span);
        }
      },
      { rootMargin: '300px 0px' }
    );
    const openAll = features.length <= OPEN_ALL_UP_TO;
    const sections = document.createDocumentFragment();
    const sectionList = features.map((feature, index) => {
      const details = element('details', 'feature');
      details.id = 'feature-' + index;
      const summary = element('summary');
      summary.appendChild(element('span', 'feature-name log-text', textOf(feature.name) + ' ' + textOf(feature.version)));
      summary.appendChild(element('span', 'feature-key log-text', textOf(feature.key)));
      details.appendChild(summary);
      const body = element('div', 'feature-body');
      body.dataset.feature = String(index);
      details.appendChild(body);
      details.open = openAll;
      // Observing again asks the observer for a fresh look now the body shows.
      details.addEventListener('toggle', () => {
        if (details.open && !built.has(body)) {
          observer.unobserve(body);
          observer.observe(body);
        }
      });
      sections.appendChild(details);
      return details;
    });
    container.appendChild(sections);
    for (const details of sectionList) observer.observe(details.lastChild);

    return function openFeature(index) {
      const details = sectionList[index];
      details.open = true;
      details.scrollIntoView({ block: 'start' });
      details.classList.add('highlight');
      setTimeout(() => details.classList.remove('highlight'), 1500);
    };
  }

  // --- Server runs ----------------------------------------------------------

  function renderSessions(logs) {
    const timeline = byId('sessions-timeline');
    const readout = element('div', 'readout');
    timeline.after(readout);
    timeline.dataset.chart = 'sessions';
    const redraw = charts.sessionTimeline(timeline, logs, timeline.clientWidth || 900, readout);
    if (redraw) drawnCharts.push({ box: timeline, redraw, width: timeline.clientWidth });

    coverage.renderSessionsTable(logs);
    const joinedLogs = logs.filter((log) => isNumber(log.session_count));
    if (joinedLogs.length) {
      const note = byId('sessions-joined');
      note.hidden = false;
      note.textContent =
        joinedLogs.map((log) => textOf(log.path) + ': ' + plural(sessionCount(log), 'run', 'runs')).join('; ') +
        '. Runs with the shortest gaps between them are shown joined, each as one bar and one row; kdk-report --json lists every run.';
    }
  }

  // --- Findings -------------------------------------------------------------

  function renderFindings(logs) {
    const table = byId('findings-table');
    const body = table.tBodies[0];
    for (const log of logs) {
      for (const finding of list(log.findings)) {
        const row = element('tr');
        addCell(row, textOf(log.path), 'log-text');
        addCell(row, isNumber(finding.line) ? formatCount(finding.line) : DASH, 'num');
        addCell(row, isNumber(finding.file_line) ? formatCount(finding.file_line) : DASH, 'num');
        addCell(row, textOf(finding.text), 'log-text');
        body.appendChild(row);
      }
    }
    if (!body.rows.length) {
      table.hidden = true;
      byId('findings-none').textContent = 'No findings: every log checked out line by line.';
    }
    const cutLogs = logs.filter((log) => findingCount(log) > list(log.findings).length);
    if (cutLogs.length) {
      const note = byId('findings-cut');
      note.hidden = false;
      note.textContent =
        cutLogs.map((log) => textOf(log.path) + ': the first ' + formatCount(list(log.findings).length) + ' of ' + plural(findingCount(log), 'finding', 'findings')).join('; ') +
        '. kdk-usage and kdk-report --json list them all.';
    }
  }

  // --- Resizing and printing ------------------------------------------------

  function redrawCharts(widthOf) {
    for (const chart of drawnCharts) {
      const width = widthOf(chart.box);
      if (width > 0 && width !== chart.width) {
        chart.width = width;
        chart.redraw(width);
      }
    }
  }

  function followResizes() {
    let pending = null;
    window.addEventListener('resize', () => {
      clearTimeout(pending);
      pending = setTimeout(() => redrawCharts((box) => box.clientWidth), 150);
    });
    window.addEventListener('beforeprint', () => redrawCharts(() => PRINT_WIDTH));
    window.addEventListener('afterprint', () => redrawCharts((box) => box.clientWidth));
  }

  // --- Start ----------------------------------------------------------------

  function readReport() {
    try {
      return JSON.parse(byId('report-data').textContent);
    } catch (error) {
      byId('integrity-verdict').textContent = 'This page is damaged: its report data cannot be read.';
      return null;
    }
  }

  function main() {
    const report = readReport();
    if (!report) return;
    const logs = list(report.logs);
    const features = list(report.features);
    byId('report-tool').textContent = 'Written by ' + textOf(report.tool) + ' ' + textOf(report.version);
    renderVerdict(logs, report);
    renderOverview(report, logs, features);
    coverage.renderCoverage(report);
    renderAnswer(list(report.pools), report.pools_with_capacity);
    const openPool = renderPoolSizing(list(report.pool_sizing));
    renderLogsTable(logs, report);
    renderSkipped(list(report.skipped));
    renderFeaturesTable(features, tablePools(report, features), renderFeatureSections(features, charts.reportSpan(report.period)), openPool);
    renderSessions(logs);
    renderFindings(logs);
    followResizes();
  }

  main();
})();
