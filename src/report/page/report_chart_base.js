// What every chart of the report page shares: times (the report's wall clock
// read as UTC), uPlot's time and count axes, a sharp canvas, the colours,
// round-date ticks for the plain-canvas charts, and the list of drawn charts
// that are redrawn at a new width (a resize, printing). Each chart draws into
// an empty box and returns a function that redraws it at a new width, or
// null when there was nothing to draw. Texts reach a chart only as canvas
// paint or a readout's textContent; uPlot gets fixed labels only.
const kdkChartBase = (function () {
  'use strict';

  const HOUR = 3600;
  const DAY = 86400;
  const COLOR = {
    ink: '#1d2733',
    muted: '#5b6775',
    rule: '#d5dbe2',
    use: '#2b6cb0',
    useFill: 'rgba(43, 108, 176, 0.15)',
    bad: '#b3261e',
    badFill: 'rgba(179, 38, 30, 0.55)',
    denialBand: 'rgba(179, 38, 30, 0.12)',
    empty: '#eef1f5',
    share: '#15803d',
  };
  const FONT = '11px system-ui, -apple-system, "Segoe UI", Roboto, Arial, sans-serif';

  // The report's times are the server's wall clock without a zone. The page
  // reads and shows every time as UTC, so a time is shown as it was written.
  function parseTime(text) {
    if (typeof text !== 'string') return null;
    const m = /^(\d{4})-(\d{2})-(\d{2})(?:T(\d{2})(?::(\d{2})(?::(\d{2}))?)?)?$/.exec(text);
    if (!m) return null;
    return Date.UTC(+m[1], +m[2] - 1, +m[3], +(m[4] || 0), +(m[5] || 0), +(m[6] || 0)) / 1000;
  }

  function pad2(n) {
    return n < 10 ? '0' + n : String(n);
  }

  // 'YYYY-MM-DD', 'YYYY-MM-DD HH:MM', 'MM-DD', 'YYYY-MM' or 'YYYY' of a time
  // in seconds.
  function formatTime(seconds, parts) {
    const d = new Date(seconds * 1000);
    const date = d.getUTCFullYear() + '-' + pad2(d.getUTCMonth() + 1) + '-' + pad2(d.getUTCDate());
    if (parts === 'date') return date;
    if (parts === 'month-day') return date.slice(5);
    if (parts === 'month') return date.slice(0, 7);
    if (parts === 'year') return date.slice(0, 4);
    return date + ' ' + pad2(d.getUTCHours()) + ':' + pad2(d.getUTCMinutes());
  }

  function formatSpan(seconds) {
    const minutes = Math.round(seconds / 60);
    const days = Math.floor(minutes / 1440);
    const hours = Math.floor((minutes % 1440) / 60);
    const rest = minutes % 60;
    const parts = [];
    if (days) parts.push(days + ' d');
    if (hours) parts.push(hours + ' h');
    if (rest || !parts.length) parts.push(rest + ' min');
    return parts.join(' ');
  }

  function utcDate(seconds) {
    return uPlot.tzDate(new Date(seconds * 1000), 'Etc/UTC');
  }

  // The time the report covers, [from, to) in seconds, or nulls, and the
  // calendar months it touches: name ("2025-01"), days of it in the period,
  // days_in_month, covered_hours (empty without a period).
  function reportSpan(period) {
    const from = parseTime(period && period.from);
    const to = parseTime(period && period.to);
    const months = (period && Array.isArray(period.months) ? period.months : [])
      .filter((month) => month && typeof month.month === 'string')
      .map((month) => ({ name: month.month, days: month.days, daysInMonth: month.days_in_month, coveredHours: month.covered_hours }));
    return { from, to: to === null ? null : to + DAY, months };
  }

  // --- uPlot's axes ------------------------------------------------------------

  // Time axis ticks of whole hours at least, labelled in 24-hour time with
  // the date under the first tick of each day (or the year under the first
  // tick of each year, once ticks are days apart).
  const AXIS_STEPS = [HOUR, 2 * HOUR, 3 * HOUR, 6 * HOUR, 12 * HOUR, DAY, 2 * DAY, 7 * DAY, 14 * DAY, 28 * DAY, 91 * DAY, 182 * DAY, 364 * DAY];

  function tickLabel(time, previous, step) {
    const text = formatTime(time);
    if (step < DAY) {
      const newDay = previous === null || formatTime(previous, 'date') !== text.slice(0, 10);
      return newDay ? text.slice(11) + '\n' + text.slice(0, 10) : text.slice(11);
    }
    const newYear = previous === null || formatTime(previous, 'date').slice(0, 4) !== text.slice(0, 4);
    return newYear ? text.slice(5, 10) + '\n' + text.slice(0, 4) : text.slice(5, 10);
  }

  function timeAxis() {
    return {
      space: 56,
      incrs: AXIS_STEPS,
      values: (u, splits, axis, space, step) => splits.map((time, i) => tickLabel(time, i ? splits[i - 1] : null, step)),
    };
  }

  // Counts of licences and denials: whole-number ticks.
  const COUNT_STEPS = [1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000, 50000, 100000];

  function countAxis(label) {
    return { label, incrs: COUNT_STEPS };
  }

  // Room on the right for the last tick's label.
  const PADDING = [12, 40, 0, 0];

  function timeSeries(parts) {
    return { value: (u, time) => (time === null || time === undefined ? '\u2013' : formatTime(time, parts)) };
  }

  // --- Round-date ticks for the plain-canvas charts ---------------------------

  // Steps in seconds up to a day, then in months: ticks fall on whole hours,
  // midnights, the 1st of a month, the 1st of January.
  const SECOND_STEPS = [HOUR, 3 * HOUR, 6 * HOUR, 12 * HOUR, DAY, 2 * DAY, 7 * DAY, 14 * DAY];
  const MONTH_STEPS = [1, 2, 3, 6, 12, 24, 60, 120, 240, 600, 1200];

  function monthStart(year, month) {
    return Date.UTC(year, month, 1) / 1000;
  }

  // Tick times in [from, to], at most about MAX_TICKS of them, with the
  // label form that suits their step.
  function roundTicks(from, to, maxTicks) {
    const span = to - from;
    for (const step of SECOND_STEPS) {
      if (span / step > maxTicks) continue;
      // Weeks start on a Monday (1970-01-05).
      const origin = step >= 7 * DAY ? 4 * DAY : 0;
      const ticks = [];
      for (let tick = Math.ceil((from - origin) / step) * step + origin; tick <= to; tick += step) ticks.push(tick);
      return { ticks, parts: step < DAY ? 'minute' : 'date' };
    }
    const months = span / (30.4 * DAY);
    const step = MONTH_STEPS.find((m) => months / m <= maxTicks) || Math.ceil(months / maxTicks / 1200) * 1200;
    const start = new Date(from * 1000);
    let index = start.getUTCFullYear() * 12 + start.getUTCMonth();
    index = Math.ceil(index / step) * step;
    if (monthStart(Math.floor(index / 12), index % 12) < from) index += step;
    const ticks = [];
    for (let tick = monthStart(Math.floor(index / 12), index % 12); tick <= to; ) {
      ticks.push(tick);
      index += step;
      tick = monthStart(Math.floor(index / 12), index % 12);
    }
    return { ticks, parts: step < 12 ? 'month' : 'year' };
  }

  // Writes TEXT centred on X unless that would cross the canvas's edges
  // [LEFT, RIGHT]: then it is moved in. Returns its extent, or null when it
  // would run into the label before (ending at AFTER) and is left out.
  function placeLabel(ctx, text, x, y, left, right, after) {
    const width = ctx.measureText(text).width;
    const start = Math.max(left, Math.min(x - width / 2, right - width));
    if (start < after + 6) return null;
    ctx.textAlign = 'left';
    ctx.fillText(text, start, y);
    return [start, start + width];
  }

  // Each canvas notes where its labels went (left, right), for a reader or a
  // test to see that none crosses its edge.
  function noteLabels(canvas, extents) {
    canvas.dataset.labels = JSON.stringify(extents.map(([a, b]) => [Math.round(a * 10) / 10, Math.round(b * 10) / 10]));
  }

  // --- Canvas, notes, the first chart -----------------------------------------

  let firstChartNoted = false;

  // Marks the first drawn chart once, for the page's load measurement.
  function noteChartDrawn() {
    if (firstChartNoted) return;
    firstChartNoted = true;
    if (window.performance && performance.mark) performance.mark('kdk-first-chart');
  }

  function note(box, text) {
    const p = document.createElement('p');
    p.className = 'note';
    p.textContent = text;
    box.appendChild(p);
    return null;
  }

  // A canvas sized in CSS pixels with a backing store sharp on any screen.
  function sizeCanvas(canvas, width, height) {
    const ratio = window.devicePixelRatio || 1;
    canvas.width = Math.round(width * ratio);
    canvas.height = Math.round(height * ratio);
    canvas.style.width = width + 'px';
    canvas.style.height = height + 'px';
    const ctx = canvas.getContext('2d');
    ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
    ctx.font = FONT;
    return ctx;
  }

  function fitText(ctx, text, width) {
    if (ctx.measureText(text).width <= width) return text;
    let shown = text;
    while (shown.length > 1 && ctx.measureText('\u2026' + shown).width > width) shown = shown.slice(1);
    return '\u2026' + shown;
  }

  // --- Drawn charts, redrawn at a new width -------------------------------------

  const drawnCharts = [];

  // Draws a chart into BOX at the box's width (FALLBACK while it has none)
  // and keeps its redraw function.
  function drawInto(box, draw, fallback) {
    const width = box.clientWidth || fallback;
    const redraw = draw(width);
    if (redraw) drawnCharts.push({ box, redraw, width });
  }

  function redrawCharts(widthOf) {
    for (const chart of drawnCharts) {
      const width = widthOf(chart.box);
      if (width > 0 && width !== chart.width) {
        chart.width = width;
        chart.redraw(width);
      }
    }
  }

  return {
    HOUR,
    DAY,
    COLOR,
    FONT,
    parseTime,
    pad2,
    formatTime,
    formatSpan,
    utcDate,
    reportSpan,
    timeAxis,
    countAxis,
    PADDING,
    timeSeries,
    roundTicks,
    placeLabel,
    noteLabels,
    noteChartDrawn,
    note,
    sizeCanvas,
    fitText,
    drawInto,
    redrawCharts,
  };
})();
