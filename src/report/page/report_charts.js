// The report page's charts: licences in use over time and denials per day
// (uPlot), the day x hour-of-day heat map and the server-run timeline (plain
// canvas). Each chart draws into an empty box and returns a function that
// redraws it at a new width, or null when there was nothing to draw. Texts
// reach a chart only as canvas paint or a readout's textContent; uPlot gets
// fixed labels only.
const kdkCharts = (function () {
  'use strict';

  const HOUR = 3600;
  const DAY = 86400;
  // Longest span filled in hour by hour or day by day; a report spans a year
  // or so, and a broken time must not make the page allocate without end.
  const MAX_HOURS = 24 * 366 * 5;
  const MAX_DAYS = 366 * 10;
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

  // 'YYYY-MM-DD', 'YYYY-MM-DD HH:MM' or 'MM-DD' of a time in seconds.
  function formatTime(seconds, parts) {
    const d = new Date(seconds * 1000);
    const date = d.getUTCFullYear() + '-' + pad2(d.getUTCMonth() + 1) + '-' + pad2(d.getUTCDate());
    if (parts === 'date') return date;
    if (parts === 'month-day') return date.slice(5);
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

  // The time the report covers, [from, to) in seconds, or nulls.
  function reportSpan(period) {
    const from = parseTime(period && period.from);
    const to = parseTime(period && period.to);
    return { from, to: to === null ? null : to + DAY };
  }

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

  // --- A feature's use over time -------------------------------------------
  //
  // The page carries it as dense arrays (report/page_data.h): hourly peaks
  // and denials per day from a start, and for a long report a coarse part
  // before them: the highest peak and the denials per bucket of days, up to
  // the window that goes in hour by hour. A missing hour or day is 0.

  function numbers(value) {
    return Array.isArray(value) ? value.map((n) => (isCount(n) ? n : 0)) : [];
  }

  function isCount(value) {
    return typeof value === 'number' && Number.isFinite(value) && value > 0;
  }

  const timelines = new WeakMap();

  function timelineOf(feature) {
    if (timelines.has(feature)) return timelines.get(feature);
    const t = feature.timeline && typeof feature.timeline === 'object' ? feature.timeline : {};
    const timeline = {
      coarse: null,
      hoursFrom: parseTime(t.hours_from),
      hourlyPeaks: numbers(t.hourly_peaks),
      daysFrom: parseTime(t.days_from),
      dailyDenials: numbers(t.daily_denials),
    };
    if (timeline.hoursFrom === null) timeline.hourlyPeaks = [];
    if (timeline.daysFrom === null) timeline.dailyDenials = [];
    const bucketDays = Number(t.bucket_days);
    const bucketsFrom = parseTime(t.buckets_from);
    const windowFrom = parseTime(t.window_from);
    if (t.lossless === false && Number.isInteger(bucketDays) && bucketDays > 0 && bucketsFrom !== null && windowFrom !== null) {
      timeline.coarse = {
        days: bucketDays,
        length: bucketDays * DAY,
        from: bucketsFrom,
        to: windowFrom,
        peaks: numbers(t.bucket_peaks),
        denials: numbers(t.bucket_denials),
      };
    }
    timelines.set(feature, timeline);
    return timeline;
  }

  function hasDenials(feature) {
    const timeline = timelineOf(feature);
    return (
      Number(feature.denials) > 0 ||
      timeline.dailyDenials.some((n) => n > 0) ||
      (timeline.coarse !== null && timeline.coarse.denials.some((n) => n > 0))
    );
  }

  function bucketName(days) {
    if (days === 1) return 'day';
    if (days === 7) return 'week';
    return days + ' days';
  }

  // What a feature's charts show coarser than the hour and the day, or null
  // when they show every hour.
  function resolutionNotes(feature) {
    const coarse = timelineOf(feature).coarse;
    if (!coarse) return null;
    const per = bucketName(coarse.days);
    const since = formatTime(coarse.to, 'date');
    return {
      usage: 'Highest peak per ' + per + ' before ' + since + ', hourly peaks from then on.',
      heatmap: 'Hour by hour from ' + since + '; earlier use is shown per ' + per + ' above.',
      denialsTitle: 'Denials per ' + per,
    };
  }

  // The hourly peaks as [hour, peak] pairs, hours without use left out.
  function hourlyPoints(timeline) {
    const points = [];
    timeline.hourlyPeaks.forEach((peak, i) => {
      if (peak > 0) points.push([timeline.hoursFrom + i * HOUR, peak]);
    });
    return points;
  }

  // Hour-by-hour peaks over the report's span (and any listed hour outside
  // it), one hour more at the end so the last hour's step shows; an hour
  // missing from the list had nothing in use. With a coarse part, its
  // buckets come first and the hours of the window after them.
  function hourlySeries(feature, span) {
    const timeline = timelineOf(feature);
    if (timeline.coarse) return coarseSeries(timeline, span);
    const points = hourlyPoints(timeline);
    if (!points.length) return null;
    const first = Math.min(points[0][0], span.from === null ? Infinity : span.from);
    const last = Math.max(points[points.length - 1][0], span.to === null ? -Infinity : span.to - HOUR);
    const count = (last - first) / HOUR + 2;
    if (!Number.isInteger(count) || count > MAX_HOURS) {
      return { xs: points.map((p) => p[0]), ys: points.map((p) => p[1]) };
    }
    const xs = new Array(count);
    const ys = new Array(count).fill(0);
    for (let i = 0; i < count; i++) xs[i] = first + i * HOUR;
    for (const [hour, peak] of points) {
      const i = (hour - first) / HOUR;
      ys[i] = Math.max(ys[i], peak);
    }
    return { xs, ys };
  }

  function coarseSeries(timeline, span) {
    const coarse = timeline.coarse;
    if (!timeline.hourlyPeaks.length && !coarse.peaks.some((peak) => peak > 0)) return null;
    const xs = [];
    const ys = [];
    coarse.peaks.forEach((peak, i) => {
      const start = coarse.from + i * coarse.length;
      if (start < coarse.to) {
        xs.push(start);
        ys.push(peak);
      }
    });
    let end = coarse.to;
    if (!timeline.hourlyPeaks.length || timeline.hoursFrom > coarse.to) {
      xs.push(coarse.to);
      ys.push(0);
    }
    timeline.hourlyPeaks.forEach((peak, i) => {
      xs.push(timeline.hoursFrom + i * HOUR);
      ys.push(peak);
      end = timeline.hoursFrom + (i + 1) * HOUR;
    });
    if (end > xs[xs.length - 1]) {
      xs.push(end);
      ys.push(0);
    }
    if (span.to !== null && span.to > end) {
      xs.push(span.to);
      ys.push(0);
    }
    return { xs, ys };
  }

  // [from, to) of the feature's days (or buckets of days) with denials.
  function denialDays(feature) {
    const timeline = timelineOf(feature);
    const days = [];
    const coarse = timeline.coarse;
    if (coarse) {
      coarse.denials.forEach((count, i) => {
        const from = coarse.from + i * coarse.length;
        if (count > 0) days.push([from, Math.min(from + coarse.length, coarse.to)]);
      });
    }
    timeline.dailyDenials.forEach((count, i) => {
      const from = timeline.daysFrom + i * DAY;
      if (count > 0) days.push([from, from + DAY]);
    });
    return days;
  }

  function paintDenialDays(u, days) {
    const ctx = u.ctx;
    const left = u.bbox.left;
    const right = u.bbox.left + u.bbox.width;
    ctx.save();
    ctx.fillStyle = COLOR.denialBand;
    for (const [start, end] of days) {
      const from = Math.max(left, u.valToPos(start, 'x', true));
      const to = Math.min(right, u.valToPos(end, 'x', true));
      if (to > from) ctx.fillRect(from, u.bbox.top, to - from, u.bbox.height);
    }
    ctx.restore();
  }

  // Zooming stops at one hour, the resolution of the data.
  function atLeastOneHour(u, min, max) {
    if (max - min >= HOUR) return [min, max];
    const middle = (min + max) / 2;
    return [middle - HOUR / 2, middle + HOUR / 2];
  }

  function usageChart(box, feature, span, width) {
    const series = hourlySeries(feature, span);
    if (!series) return note(box, 'Nothing was in use in this period.');
    const capacity = typeof feature.capacity === 'number' ? feature.capacity : null;
    const top = series.ys.reduce((most, peak) => Math.max(most, peak), Math.max(1, capacity || 0));
    const days = denialDays(feature);
    const data = [series.xs, series.ys];
    const seriesOptions = [
      timeSeries('minute'),
      {
        label: 'In use',
        stroke: COLOR.use,
        fill: COLOR.useFill,
        width: 1.5,
        paths: uPlot.paths.stepped({ align: 1 }),
        points: { show: false },
      },
    ];
    if (capacity !== null) {
      data.push(series.xs.map(() => capacity));
      seriesOptions.push({ label: 'Capacity', stroke: COLOR.bad, dash: [6, 4], width: 1.5, points: { show: false } });
    }
    const height = 260;
    const plot = new uPlot(
      {
        width,
        height,
        tzDate: utcDate,
        padding: PADDING,
        scales: {
          x: { time: true, range: atLeastOneHour },
          y: { range: () => [0, Math.ceil(top * 1.1)] },
        },
        axes: [timeAxis(), countAxis('Licences in use')],
        series: seriesOptions,
        cursor: { drag: { x: true, y: false } },
        hooks: { drawClear: [(u) => paintDenialDays(u, days)], draw: [noteChartDrawn] },
      },
      data,
      box
    );
    return (newWidth) => plot.setSize({ width: newWidth, height });
  }

  // Denials of every day of the report's span and any day listed outside it;
  // with a coarse part, denials per bucket over the whole span instead.
  function dailyDenials(feature, span) {
    const timeline = timelineOf(feature);
    if (timeline.coarse) return bucketDenials(timeline);
    const byDay = new Map();
    timeline.dailyDenials.forEach((count, i) => byDay.set(timeline.daysFrom + i * DAY, count));
    if (span.from !== null && span.to !== null && span.to - span.from <= MAX_DAYS * DAY) {
      for (let day = span.from; day < span.to; day += DAY) byDay.set(day, byDay.get(day) || 0);
    }
    const starts = [...byDay.keys()].sort((a, b) => a - b);
    const first = starts[0];
    const count = (starts[starts.length - 1] - first) / DAY + 1;
    const xs = [];
    const ys = [];
    if (!Number.isInteger(count) || count > MAX_DAYS) {
      for (const start of starts) {
        xs.push(start + DAY / 2);
        ys.push(byDay.get(start));
      }
    } else {
      for (let i = 0; i < count; i++) {
        const start = first + i * DAY;
        xs.push(start + DAY / 2);
        ys.push(byDay.get(start) || 0);
      }
    }
    return { xs, ys, from: first, to: starts[starts.length - 1] + DAY };
  }

  function bucketDenials(timeline) {
    const coarse = timeline.coarse;
    const counts = coarse.denials.slice();
    timeline.dailyDenials.forEach((count, i) => {
      const bucket = Math.floor((timeline.daysFrom + i * DAY - coarse.from) / coarse.length);
      if (bucket >= 0 && bucket < MAX_DAYS) {
        while (counts.length <= bucket) counts.push(0);
        counts[bucket] += count;
      }
    });
    const xs = counts.map((_, i) => coarse.from + i * coarse.length + coarse.length / 2);
    return { xs, ys: counts, from: coarse.from, to: coarse.from + counts.length * coarse.length };
  }

  function denialsChart(box, feature, span, width) {
    if (!hasDenials(feature)) return note(box, 'No denials in this period.');
    const series = dailyDenials(feature, span);
    if (!series.xs.length) return note(box, 'No denials in this period.');
    const notes = resolutionNotes(feature);
    const height = 180;
    const plot = new uPlot(
      {
        width,
        height,
        tzDate: utcDate,
        padding: PADDING,
        scales: {
          x: { time: true, range: () => [series.from, series.to] },
          y: { range: (u, min, max) => [0, Math.max(1, Math.ceil(max * 1.1))] },
        },
        axes: [timeAxis(), countAxis(notes ? notes.denialsTitle : 'Denials per day')],
        series: [
          timeSeries('date'),
          {
            label: 'Denials',
            stroke: COLOR.bad,
            width: 0,
            fill: COLOR.badFill,
            paths: uPlot.paths.bars({ size: [0.8, 40] }),
            points: { show: false },
          },
        ],
        cursor: { drag: { x: false, y: false } },
        hooks: { draw: [noteChartDrawn] },
      },
      [series.xs, series.ys],
      box
    );
    return (newWidth) => plot.setSize({ width: newWidth, height });
  }

  // Peak in use per day and hour of day over the report's span (and any
  // listed hour outside it), from the hourly peaks; with a coarse part, from
  // the window's first day on.
  function hourGrid(feature, span) {
    const timeline = timelineOf(feature);
    const points = hourlyPoints(timeline);
    if (!points.length) return null;
    const from = timeline.coarse ? timeline.coarse.to : span.from;
    const first = Math.min(points[0][0], from === null ? Infinity : from);
    const last = Math.max(points[points.length - 1][0], span.to === null ? -Infinity : span.to - HOUR);
    const firstDay = Math.floor(first / DAY) * DAY;
    const dayCount = Math.floor(last / DAY) - firstDay / DAY + 1;
    if (dayCount > MAX_DAYS) return null;
    const values = new Float64Array(dayCount * 24);
    let max = 0;
    for (const [hour, peak] of points) {
      const index = (hour - firstDay) / HOUR;
      values[index] = Math.max(values[index], peak);
      max = Math.max(max, peak);
    }
    return { firstDay, dayCount, values, max };
  }

  function heatColor(value, scaleTop, capacity) {
    if (value <= 0) return COLOR.empty;
    if (capacity !== null && value >= capacity) return COLOR.bad;
    const t = Math.min(1, value / scaleTop);
    const mix = (from, to) => Math.round(from + (to - from) * t);
    return 'rgb(' + mix(198, 20) + ',' + mix(219, 60) + ',' + mix(243, 125) + ')';
  }

  function heatMap(box, feature, span, width, readout) {
    const grid = hourGrid(feature, span);
    const coarse = timelineOf(feature).coarse;
    if (!grid && coarse) return note(box, 'Nothing was in use from ' + formatTime(coarse.to, 'date') + ' on.');
    if (!grid) return note(box, 'Nothing was in use in this period.');
    const capacity = typeof feature.capacity === 'number' && feature.capacity > 0 ? feature.capacity : null;
    const scaleTop = Math.max(1, capacity || grid.max);
    const caption =
      'Darker: more in use' + (capacity === null ? ' (darkest: ' + grid.max + ')' : '; red: all ' + capacity + ' in use') + '. Point at a cell for its figure.';
    readout.textContent = caption;
    const layout = { left: 40, top: 4, rowHeight: 8, bottom: 22, cellWidth: 0 };
    const canvas = document.createElement('canvas');
    canvas.className = 'plain';
    box.appendChild(canvas);

    function draw(newWidth) {
      layout.cellWidth = Math.min(48, Math.max(1, (newWidth - layout.left - 8) / grid.dayCount));
      const gridHeight = 24 * layout.rowHeight;
      const ctx = sizeCanvas(canvas, newWidth, layout.top + gridHeight + layout.bottom);
      for (let day = 0; day < grid.dayCount; day++) {
        for (let hour = 0; hour < 24; hour++) {
          ctx.fillStyle = heatColor(grid.values[day * 24 + hour], scaleTop, capacity);
          const x = layout.left + day * layout.cellWidth;
          ctx.fillRect(x, layout.top + hour * layout.rowHeight, Math.max(1, layout.cellWidth - 0.5), layout.rowHeight - 0.5);
        }
      }
      ctx.fillStyle = COLOR.muted;
      ctx.textBaseline = 'middle';
      ctx.textAlign = 'right';
      for (let hour = 0; hour < 24; hour += 6) {
        ctx.fillText(pad2(hour) + ':00', layout.left - 4, layout.top + (hour + 0.5) * layout.rowHeight);
      }
      ctx.textAlign = 'left';
      ctx.textBaseline = 'top';
      // Dates as MM-DD, with the year on the first label and wherever the
      // year changes; a label that would run into the last one is skipped,
      // and the last one is moved in so that the edge cuts none.
      const labelEvery = Math.max(1, Math.ceil(44 / layout.cellWidth));
      const rightEdge = layout.left + grid.dayCount * layout.cellWidth;
      let lastYear = null;
      let lastRight = -Infinity;
      for (let day = 0; day < grid.dayCount; day += labelEvery) {
        const date = formatTime(grid.firstDay + day * DAY, 'date');
        const year = date.slice(0, 4);
        const text = year === lastYear ? date.slice(5) : date;
        const width = ctx.measureText(text).width;
        const x = Math.max(layout.left, Math.min(layout.left + day * layout.cellWidth, rightEdge - width));
        if (x < lastRight + 6) continue;
        ctx.fillText(text, x, layout.top + gridHeight + 6);
        lastYear = year;
        lastRight = x + width;
      }
      noteChartDrawn();
    }

    canvas.addEventListener('mousemove', (event) => {
      const bounds = canvas.getBoundingClientRect();
      const day = Math.floor((event.clientX - bounds.left - layout.left) / layout.cellWidth);
      const hour = Math.floor((event.clientY - bounds.top - layout.top) / layout.rowHeight);
      if (day < 0 || day >= grid.dayCount || hour < 0 || hour > 23) {
        readout.textContent = caption;
        return;
      }
      const start = grid.firstDay + day * DAY + hour * HOUR;
      readout.textContent = formatTime(start) + ' to ' + formatTime(start + HOUR).slice(11) + ': peak ' + grid.values[day * 24 + hour] + ' in use';
    });
    canvas.addEventListener('mouseleave', () => {
      readout.textContent = caption;
    });
    draw(width);
    return draw;
  }

  // The runs of each log as {start, end, open}, with end the log's last
  // stamp where no shutdown was logged.
  function logRuns(log) {
    const logEnd = parseTime(log.last_stamp);
    const runs = [];
    for (const session of log.sessions || []) {
      const start = parseTime(session.start);
      if (start === null) continue;
      let end = parseTime(session.end);
      const open = end === null;
      if (open) end = Math.max(start, logEnd === null ? start : logEnd);
      runs.push({ number: session.number, start, end, open });
    }
    return runs;
  }

  const TICK_STEPS = [HOUR, 3 * HOUR, 6 * HOUR, 12 * HOUR, DAY, 2 * DAY, 7 * DAY, 14 * DAY, 30 * DAY, 91 * DAY, 182 * DAY, 365 * DAY];

  function tickStep(span, maxTicks) {
    for (const step of TICK_STEPS) if (span / step <= maxTicks) return step;
    return Math.ceil(span / maxTicks / (365 * DAY)) * 365 * DAY;
  }

  function fitText(ctx, text, width) {
    if (ctx.measureText(text).width <= width) return text;
    let shown = text;
    while (shown.length > 1 && ctx.measureText('\u2026' + shown).width > width) shown = shown.slice(1);
    return '\u2026' + shown;
  }

  function sessionTimeline(box, logs, width, readout) {
    const rows = logs.map((log, index) => ({
      label: index + 1 + ': ' + String(log.path),
      path: String(log.path),
      first: parseTime(log.first_stamp),
      last: parseTime(log.last_stamp),
      runs: logRuns(log),
    }));
    let from = Infinity;
    let to = -Infinity;
    const include = (time) => {
      if (time === null) return;
      from = Math.min(from, time);
      to = Math.max(to, time);
    };
    for (const row of rows) {
      include(row.first);
      include(row.last);
      for (const run of row.runs) {
        include(run.start);
        include(run.end);
      }
    }
    if (!(from <= to)) return note(box, 'No times to show.');
    if (to - from < HOUR) to = from + HOUR;
    const layout = { left: 180, right: 12, top: 6, rowHeight: 28, axis: 24 };
    const canvas = document.createElement('canvas');
    canvas.className = 'plain';
    box.appendChild(canvas);
    const xOf = (time, w) => layout.left + ((time - from) / (to - from)) * (w - layout.left - layout.right);

    function draw(newWidth) {
      const height = layout.top + rows.length * layout.rowHeight + layout.axis;
      const ctx = sizeCanvas(canvas, newWidth, height);
      const bottom = layout.top + rows.length * layout.rowHeight;
      const step = tickStep(to - from, Math.max(2, Math.floor((newWidth - layout.left) / 110)));
      ctx.strokeStyle = COLOR.rule;
      ctx.fillStyle = COLOR.muted;
      ctx.textBaseline = 'top';
      ctx.textAlign = 'center';
      for (let tick = Math.ceil(from / step) * step; tick <= to; tick += step) {
        const x = Math.round(xOf(tick, newWidth)) + 0.5;
        ctx.beginPath();
        ctx.moveTo(x, layout.top);
        ctx.lineTo(x, bottom);
        ctx.stroke();
        ctx.fillText(formatTime(tick, step < DAY ? 'minute' : 'date'), x, bottom + 6);
      }
      rows.forEach((row, index) => drawRow(ctx, row, layout.top + index * layout.rowHeight, newWidth));
      noteChartDrawn();
    }

    function drawRow(ctx, row, y, w) {
      const middle = y + layout.rowHeight / 2;
      ctx.fillStyle = COLOR.ink;
      ctx.textAlign = 'left';
      ctx.textBaseline = 'middle';
      ctx.fillText(fitText(ctx, row.label, layout.left - 12), 4, middle);
      if (row.first !== null && row.last !== null) {
        ctx.fillStyle = COLOR.rule;
        ctx.fillRect(xOf(row.first, w), middle - 1, Math.max(1, xOf(row.last, w) - xOf(row.first, w)), 2);
      }
      for (const run of row.runs) {
        const x = xOf(run.start, w);
        const barWidth = Math.max(2, xOf(run.end, w) - x);
        ctx.fillStyle = run.open ? COLOR.useFill : COLOR.use;
        ctx.fillRect(x, middle - 7, barWidth, 14);
        if (run.open) {
          ctx.strokeStyle = COLOR.use;
          ctx.setLineDash([3, 3]);
          ctx.strokeRect(x + 0.5, middle - 6.5, barWidth - 1, 13);
          ctx.setLineDash([]);
        }
      }
    }

    canvas.addEventListener('mousemove', (event) => {
      const bounds = canvas.getBoundingClientRect();
      const row = rows[Math.floor((event.clientY - bounds.top - layout.top) / layout.rowHeight)];
      const time = from + ((event.clientX - bounds.left - layout.left) / (bounds.width - layout.left - layout.right)) * (to - from);
      const run = row && row.runs.find((r) => r.start <= time && time <= r.end);
      readout.textContent = run ? describeRun(row, run) : '';
    });
    canvas.addEventListener('mouseleave', () => {
      readout.textContent = '';
    });
    draw(width);
    return draw;
  }

  function describeRun(row, run) {
    const end = run.open ? 'no shutdown logged (log ends ' + formatTime(run.end) + ')' : formatTime(run.end);
    return row.path + ', session ' + run.number + ': ' + formatTime(run.start) + ' to ' + end + ', ' + formatSpan(run.end - run.start);
  }

  return { usageChart, denialsChart, heatMap, sessionTimeline, reportSpan, parseTime, formatSpan, resolutionNotes };
})();
