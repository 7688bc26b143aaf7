// The answer at the top of the page: one line of totals (how many pools got
// each verdict) and one table of every licence pool, grouped by verdict
// (short, above capacity, at capacity, unused, without a capacity, spare)
// and within a group by size; sortable by column, filtered by verdict, the
// first rows at once and the others behind one click, added in batches, so
// a report of a hundred thousand pools opens as fast as a small one. The
// rows are the page data's answer_table, one array per column.
const kdkAnswer = (function () {
  'use strict';

  const { DASH, byId, element, addCell, isNumber, formatCount, formatHours, formatPercent, formatCapacity, formatMoney, formatTrend, monthAfter, textOf, poolName, neededTitle, spellRuns } = kdkFormat;
  const FIRST_ROWS = 50;
  const ROW_BATCH = 1000;
  const KINDS = ['short', 'above_capacity', 'at_capacity', 'unused', 'no_capacity', 'spare'];
  const KIND_TITLES = {
    short: 'Short',
    above_capacity: 'Above capacity',
    at_capacity: 'At capacity',
    unused: 'Unused',
    no_capacity: 'No capacity',
    spare: 'Spare',
  };

  // --- The totals line --------------------------------------------------------

  // "12 pools short, 3 above capacity, 40 with spare licences (318
  // licences), 20 without a capacity": every kind with pools, in the
  // verdicts' order.
  function totalsText(answer) {
    const parts = [];
    const say = {
      short: 'short',
      above_capacity: 'above capacity',
      at_capacity: 'at capacity',
      unused: 'unused',
      no_capacity: 'without a capacity',
      spare: 'with spare licences (' + formatCount(answer.spare_licences) + (answer.spare_licences === 1 ? ' licence)' : ' licences)'),
    };
    for (const kind of KINDS) {
      const count = answer[kind];
      if (!isNumber(count) || count <= 0) continue;
      const noun = parts.length ? '' : (count === 1 ? ' pool' : ' pools');
      parts.push(formatCount(count) + noun + ' ' + say[kind]);
    }
    if (!parts.length) return 'No licence pool in the report period.';
    return 'Of ' + formatCount(answer.pools) + (answer.pools === 1 ? ' licence pool: ' : ' licence pools: ') + parts.join(', ') + '.';
  }

  // With prices: "Spare licences cost 2,501.00 EUR a year; licences short
  // 300.00 USD (6 pools priced)", each currency with an amount.
  function costText(costs) {
    const amounts = (figure) => costs.filter((total) => isNumber(total[figure]) && total[figure] > 0)
      .map((total) => formatMoney(total[figure], total.currency)).join(', ') || formatMoney(0);
    const priced = costs.reduce((sum, total) => sum + (isNumber(total.pools) ? total.pools : 0), 0);
    if (!priced) return 'No pool has a price in the price file.';
    let text = 'Spare licences cost ' + amounts('spare_per_year') + ' a year';
    if (costs.some((total) => isNumber(total.short_per_year) && total.short_per_year > 0)) {
      text += '; the licences short would cost ' + amounts('short_per_year') + ' a year';
    }
    return text + ' (' + formatCount(priced) + (priced === 1 ? ' pool' : ' pools') + ' priced).';
  }

  // --- Rows -----------------------------------------------------------------------

  // answer_table's pools as objects named by its columns (one array per
  // column, a value per pool), with each one's trend as the table shows
  // it: `trend`, licences a month (the data's tenths), and `full_by`, the
  // month it reaches the capacity (the data's count from FIRST_MONTH).
  function readRows(table, firstMonth) {
    const count = table && isNumber(table.pools) ? table.pools : 0;
    const columns = table && table.columns && typeof table.columns === 'object' ? table.columns : {};
    const rows = [];
    for (let index = 0; index < count; index++) rows.push({ index });
    for (const [name, items] of Object.entries(columns)) {
      spellRuns(items, count).forEach((value, index) => {
        rows[index][name] = value;
      });
    }
    for (const row of rows) {
      row.trend = isNumber(row.trend_tenths) ? row.trend_tenths / 10 : null;
      row.full_by = isNumber(row.full_by_month) ? monthAfter(firstMonth, row.full_by_month) : null;
    }
    return rows;
  }

  function capacityNumber(value) {
    if (value === 'infinite') return Infinity;
    return isNumber(value) ? value : null;
  }

  const number = (value) => (isNumber(value) ? value : null);

  // Within a verdict the largest first: short by denials at capacity,
  // above capacity by the hours above it, at capacity by the hours at it,
  // spare and unused by the licences spare, no capacity by those needed.
  const SIZE_OF = {
    short: (row) => number(row.denials_at_capacity),
    above_capacity: (row) => number(row.hours_above_capacity),
    at_capacity: (row) => number(row.hours_at_capacity),
    unused: (row) => number(row.spare),
    no_capacity: (row) => number(row.licences_needed),
    spare: (row) => number(row.spare),
  };

  function kindPlace(row) {
    const place = KINDS.indexOf(row.verdict);
    return place < 0 ? KINDS.length : place;
  }

  // Values without a figure go last whichever way a column is sorted.
  function compareValues(a, b, direction) {
    if (a === null || b === null) return a === b ? 0 : a === null ? 1 : -1;
    if (a < b) return -direction;
    if (a > b) return direction;
    return 0;
  }

  function byVerdict(a, b) {
    return kindPlace(a) - kindPlace(b) || compareValues(sizeOf(a), sizeOf(b), -1) || a.index - b.index;
  }

  function sizeOf(row) {
    const size = SIZE_OF[row.verdict];
    return size ? size(row) : null;
  }

  // Spare as a positive number, short as a negative one.
  function spareOrShort(row) {
    if (isNumber(row.short_by)) return -row.short_by;
    return number(row.spare);
  }

  function neededShare(row) {
    const capacity = capacityNumber(row.capacity);
    return isNumber(capacity) && capacity > 0 && isNumber(row.licences_needed) ? row.licences_needed / capacity : null;
  }

  // The denials while licences were free, and their share of the pool's.
  function freeDenialsText(row) {
    const free = row.denials_below_capacity;
    if (!isNumber(free) || free <= 0) return null;
    const share = isNumber(row.denials) && row.denials > 0 ? ' (' + formatPercent((100 * free) / row.denials) + ' of its denials)' : '';
    return formatCount(free) + (free === 1 ? ' denial' : ' denials') + ' while licences were free: not a shortage' + share;
  }

  function fillPool(cell, row) {
    cell.appendChild(element('span', 'pool-name', poolName(row.name, row.version)));
    if (isNumber(row.keys) && row.keys > 1) cell.appendChild(element('span', 'pool-keys', ' (' + formatCount(row.keys) + ' keys)'));
  }

  function fillVerdict(cell, row) {
    const kind = KIND_TITLES[row.verdict];
    const title = element('span', 'verdict-kind kind-' + (kind ? row.verdict : 'none'), kind || DASH);
    cell.appendChild(title);
    if (row.verdict === 'above_capacity' && isNumber(row.hours_above_capacity)) {
      cell.appendChild(document.createTextNode(': ' + formatHours(row.hours_above_capacity) + ' h above it'));
    }
    const free = freeDenialsText(row);
    if (free) cell.appendChild(element('span', 'free-denials', free));
  }

  function fillSpare(cell, row) {
    if (isNumber(row.short_by)) cell.appendChild(element('span', 'bad', 'short by ' + formatCount(row.short_by)));
    else if (isNumber(row.spare)) cell.textContent = formatCount(row.spare) + ' spare';
    else cell.textContent = DASH;
  }

  // Spare licences' cost a year, or the missing ones' as "short ...".
  function costValue(row) {
    if (isNumber(row.short_per_year)) return -row.short_per_year;
    return isNumber(row.spare_per_year) ? row.spare_per_year : null;
  }

  function fillCost(cell, row) {
    if (isNumber(row.short_per_year)) cell.appendChild(element('span', 'bad', 'short ' + formatMoney(row.short_per_year, row.currency)));
    else cell.textContent = formatMoney(row.spare_per_year, row.currency);
  }

  function fillBar(cell, row) {
    const share = neededShare(row);
    if (share === null) {
      cell.textContent = DASH;
      return;
    }
    const bar = element('span', share > 1 ? 'bar full' : 'bar');
    bar.title = formatCount(row.licences_needed) + ' needed of ' + formatCapacity(row.capacity);
    const fill = element('span');
    fill.style.width = Math.min(100, Math.max(0, share * 100)) + '%';
    bar.appendChild(fill);
    cell.appendChild(bar);
  }

  // Columns: title, the value it sorts by, how a cell shows it; text
  // columns sort A to Z first, the others largest first.
  function answerColumns(share, withCost) {
    const cost = withCost ? [{ title: 'Spare (or short) a year', key: 'cost', value: costValue, fill: fillCost }] : [];
    return [
      { title: 'Pool', key: 'pool', text: true, value: (row) => poolName(row.name, row.version), fill: fillPool, className: 'log-text' },
      { title: 'Verdict', key: 'verdict', left: true, value: (row) => -kindPlace(row), fill: fillVerdict, className: 'verdict-cell' },
      { title: 'Capacity', key: 'capacity', value: (row) => capacityNumber(row.capacity), show: (row) => formatCapacity(row.capacity) },
      { title: neededTitle(share), key: 'needed', value: (row) => number(row.licences_needed), show: (row) => formatCount(row.licences_needed) },
      { title: 'Peak in use', key: 'peak', value: (row) => number(row.peak_in_use), show: (row) => formatCount(row.peak_in_use) },
      { title: 'Spare or short by', key: 'spare', value: spareOrShort, fill: fillSpare },
      { title: 'Hours at capacity', key: 'hours', value: (row) => number(row.hours_at_capacity), show: (row) => formatHours(row.hours_at_capacity) },
      {
        title: 'Denials at / below capacity',
        key: 'denials',
        value: (row) => number(row.denials_at_capacity),
        show: (row) => formatCount(row.denials_at_capacity) + ' / ' + formatCount(row.denials_below_capacity),
      },
      // "+1.1 a month, full by 2025-04"; a dash without a trend (fewer than
      // three months with covered time). Text alone: a hundred thousand rows.
      { title: 'Trend', key: 'trend', left: true, value: (row) => number(row.trend), show: (row) => formatTrend(row.trend, row.full_by), className: 'trend-cell' },
      ...cost,
      { title: 'Needed against capacity', key: 'bar', left: true, value: neededShare, fill: fillBar, className: 'bar-cell' },
    ];
  }

  function rowElement(row, columns) {
    const tr = element('tr', 'kind-' + (KIND_TITLES[row.verdict] ? row.verdict : 'none'));
    tr.dataset.row = String(row.index);
    tr.dataset.verdict = typeof row.verdict === 'string' ? row.verdict : '';
    for (const column of columns) {
      const cell = addCell(tr, undefined, column.className || (column.text ? '' : 'num'));
      if (column.fill) column.fill(cell, row);
      else cell.textContent = column.show(row);
    }
    return tr;
  }

  // --- The table ----------------------------------------------------------------

  function render(report, share) {
    const box = byId('answer');
    if (!report.answer) {
      const note = report.period && typeof report.period.note === 'string' ? ' (' + textOf(report.period.note) + ')' : '';
      box.appendChild(element('p', 'answer-totals note', 'No report period' + note + ': no verdict on the licences owned.'));
      return;
    }
    box.appendChild(element('p', 'answer-totals', totalsText(report.answer)));
    const priced = Array.isArray(report.costs);
    if (priced) box.appendChild(element('p', 'answer-costs', costText(report.costs)));
    const months = report.period && Array.isArray(report.period.months) ? report.period.months : [];
    const rows = readRows(report.answer_table, months.length ? months[0].month : null);
    if (!rows.length) return;
    const columns = answerColumns(share, priced);
    const controls = element('p', 'answer-controls screen-only');
    const filterLabel = element('label', '', 'Show ');
    const filter = element('select');
    filter.id = 'answer-filter';
    const counts = {};
    for (const row of rows) counts[row.verdict] = (counts[row.verdict] || 0) + 1;
    filter.appendChild(new Option('every verdict (' + formatCount(rows.length) + ')', ''));
    for (const kind of KINDS) {
      if (counts[kind]) filter.appendChild(new Option(KIND_TITLES[kind] + ' (' + formatCount(counts[kind]) + ')', kind));
    }
    filterLabel.appendChild(filter);
    controls.appendChild(filterLabel);
    controls.appendChild(document.createTextNode(' Click a column heading to sort.'));
    box.appendChild(controls);

    const scroll = element('div', 'table-scroll');
    const table = element('table', 'data sortable answer-table');
    table.id = 'answer-table';
    const head = table.createTHead().insertRow();
    const body = table.createTBody();
    scroll.appendChild(table);
    box.appendChild(scroll);
    const more = element('button', 'answer-more screen-only');
    more.type = 'button';
    more.id = 'answer-more';
    box.appendChild(more);

    const state = { order: rows.slice().sort(byVerdict), kind: '', all: false, shown: 0, pending: null };
    const visible = () => (state.kind ? state.order.filter((row) => row.verdict === state.kind) : state.order);

    // Fills the body anew: the first rows now, with "all" the others in
    // batches between the browser's other work.
    function fill() {
      clearTimeout(state.pending);
      const list = visible();
      body.textContent = '';
      state.shown = 0;
      const addUpTo = (end) => {
        const fragment = document.createDocumentFragment();
        for (; state.shown < end; state.shown++) fragment.appendChild(rowElement(list[state.shown], columns));
        body.appendChild(fragment);
      };
      const addBatch = () => {
        addUpTo(Math.min(list.length, state.shown + ROW_BATCH));
        table.dataset.complete = String(state.shown === list.length);
        if (state.shown < list.length) state.pending = setTimeout(addBatch, 0);
      };
      addUpTo(Math.min(list.length, FIRST_ROWS));
      table.dataset.complete = String(state.shown === list.length);
      if (state.all && state.shown < list.length) state.pending = setTimeout(addBatch, 0);
      const left = list.length - Math.min(list.length, FIRST_ROWS);
      more.hidden = state.all || left === 0;
      more.textContent = 'Show the other ' + formatCount(left) + (left === 1 ? ' pool' : ' pools');
    }

    columns.forEach((column) => {
      const heading = element('th', column.text || column.left ? '' : 'num');
      heading.setAttribute('scope', 'col');
      heading.setAttribute('aria-sort', 'none');
      const button = element('button', '', column.title);
      button.type = 'button';
      button.addEventListener('click', () => {
        const current = heading.getAttribute('aria-sort');
        let direction = column.text ? 1 : -1;
        if (current === 'ascending') direction = -1;
        if (current === 'descending') direction = 1;
        for (const cell of head.cells) cell.setAttribute('aria-sort', 'none');
        heading.setAttribute('aria-sort', direction === 1 ? 'ascending' : 'descending');
        const keyed = rows.map((row) => ({ row, value: column.value(row) }));
        keyed.sort((a, b) => compareValues(a.value, b.value, direction) || byVerdict(a.row, b.row));
        state.order = keyed.map((entry) => entry.row);
        fill();
      });
      heading.appendChild(button);
      head.appendChild(heading);
    });
    filter.addEventListener('change', () => {
      state.kind = filter.value;
      fill();
    });
    more.addEventListener('click', () => {
      state.all = true;
      fill();
    });
    fill();
  }

  return { render, totalsText, costText, freeDenialsText, KIND_TITLES };
})();
