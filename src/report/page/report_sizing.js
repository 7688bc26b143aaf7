// A pool's or feature's sizing: its figures at the planning share, the
// utilisation curve and "what if N licences" worked out from its licence
// levels, and its months (report_chart_months.js); and the sections of the
// pools of several keys under the answer, each built when first opened,
// with its top users and its use per group where the page has one
// (report_users.js).
const kdkSizing = (function () {
  'use strict';

  const { element, isNumber, formatCount, formatHours, formatTwoDecimals, textOf, poolName, neededTitle } = kdkFormat;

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

  // N as typed: a whole number of licences, 0 or more, or null.
  function licencesTyped(text) {
    const trimmed = String(text).trim();
    return /^\d{1,9}$/.test(trimmed) ? Number(trimmed) : null;
  }

  function addFigure(parent, label, value) {
    const figure = element('span');
    figure.appendChild(document.createTextNode(label + ': '));
    figure.appendChild(element('b', 'log-text', value));
    parent.appendChild(figure);
    return figure;
  }

  function whatIfForm(feature) {
    const form = element('div', 'what-if');
    const inputLabel = element('label', '', 'What if N licences: N = ');
    const input = element('input');
    // A text field: a number field reports an empty value for "-3" or "4x",
    // so the page could not tell them from an empty field.
    input.type = 'text';
    input.inputMode = 'numeric';
    input.autocomplete = 'off';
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
    const problem = element('p', 'what-if-problem bad', 'Enter a whole number of licences (0 or more).');
    form.appendChild(result);
    form.appendChild(problem);
    const update = () => {
      const n = licencesTyped(input.value);
      result.hidden = n === null;
      problem.hidden = n !== null;
      input.setAttribute('aria-invalid', String(n === null));
      if (n === null) return;
      const figuresForN = whatIf(feature.licence_levels, n);
      over.textContent = formatHours(figuresForN.hoursOver);
      shortBy.textContent = formatHours(figuresForN.licenceHoursShort);
    };
    input.addEventListener('input', update);
    update();
    return form;
  }

  // Adds to PARENT the sizing figures, the curve (drawn by DRAW_CHART into
  // a box), the what-if and the months of a feature or pool at the planning
  // SHARE over the report's SPAN (kdkChartBase.reportSpan). The block goes
  // into the page first, so that its charts are drawn at their width.
  function addSizingBlock(parent, feature, share, drawChart, span) {
    const block = element('div', 'sizing');
    parent.appendChild(block);
    if (!Array.isArray(feature.licence_levels) || feature.licence_levels.length === 0) {
      block.appendChild(element('p', 'note', 'No use inside the report period.'));
      return;
    }
    const figures = element('div', 'figures');
    addFigure(figures, 'Average in use while the logs cover', formatTwoDecimals(feature.average_in_use));
    addFigure(figures, 'Hours in use', formatHours(feature.hours_in_use));
    const verdict = feature.verdict;
    const shares = feature.licences_for_use || {};
    const needed = verdict && isNumber(verdict.licences_needed) ? verdict.licences_needed : shares['p' + share];
    addFigure(figures, neededTitle(share), formatCount(needed));
    if (verdict && kdkAnswer.KIND_TITLES[verdict.kind]) {
      const figure = addFigure(figures, 'Verdict', kdkAnswer.KIND_TITLES[verdict.kind]);
      figure.classList.add('verdict-figure', 'kind-' + verdict.kind);
      if (isNumber(verdict.short_by)) addFigure(figures, 'Short by', formatCount(verdict.short_by));
      if (isNumber(verdict.spare)) addFigure(figures, 'Spare', formatCount(verdict.spare));
      if (verdict.kind === 'above_capacity') addFigure(figures, 'Hours above capacity', formatHours(verdict.hours_above_capacity));
    }
    if (isNumber(feature.hours_at_capacity)) {
      addFigure(figures, 'Hours at capacity', formatHours(feature.hours_at_capacity));
      addFigure(figures, 'Denials at / below capacity', formatCount(feature.denials_at_capacity) + ' / ' + formatCount(feature.denials_below_capacity));
    }
    block.appendChild(figures);
    const free = kdkAnswer.freeDenialsText(feature);
    if (free) block.appendChild(element('p', 'free-denials', free));
    block.appendChild(element('h4', '', 'Utilisation curve'));
    const box = element('div', 'chart-box curve-box');
    block.appendChild(box);
    drawChart(box, (width) => kdkCurve.draw(box, feature, width));
    block.appendChild(whatIfForm(feature));
    kdkMonthsChart.addBlock(block, feature, span, share, drawChart);
  }

  function poolKey(pool) {
    return textOf(pool.name) + '\u0000' + textOf(pool.version);
  }

  // Pools of several keys: each its own sizing figures, curve and what-if,
  // built when first opened (or before printing). Returns a function that
  // opens the section of the pool of a name and version (of the features
  // table's pool FIGURES), where there is one, and one that builds every
  // open section.
  function renderPoolSizing(pools, box, share, drawChart, span) {
    const sections = new Map();
    const built = new WeakSet();
    const all = [];
    const build = (details, pool) => {
      if (built.has(details)) return;
      built.add(details);
      addSizingBlock(details, pool, share, drawChart, span);
      details.appendChild(kdkUsers.topUsers(pool));
      const groups = kdkUsers.groupsTable(pool);
      if (groups) details.appendChild(groups);
    };
    const openPool = (figures) => {
      const details = sections.get(poolKey(figures));
      if (!details) return;
      details.open = true;
      details.scrollIntoView({ block: 'start' });
    };
    const buildOpen = () => {
      for (const [details, pool] of all) if (details.open) build(details, pool);
    };
    if (pools.length === 0) return { openPool, buildOpen };
    box.appendChild(element('h3', '', 'Licence pools of several keys'));
    pools.forEach((pool, index) => {
      const details = element('details', 'pool-sizing');
      details.id = 'pool-' + index;
      const summary = element('summary');
      summary.appendChild(element('span', 'feature-name log-text', poolName(pool.name, pool.version)));
      const keys = Array.isArray(pool.keys) ? pool.keys : [];
      summary.appendChild(element('span', 'feature-key log-text', formatCount(keys.length) + ' keys: ' + keys.map(textOf).join(' + ')));
      details.appendChild(summary);
      details.addEventListener('toggle', () => {
        if (details.open) build(details, pool);
      });
      box.appendChild(details);
      all.push([details, pool]);
      if (!sections.has(poolKey(pool))) sections.set(poolKey(pool), details);
    });
    return { openPool, buildOpen };
  }

  return { addSizingBlock, renderPoolSizing, whatIf, addFigure };
})();
