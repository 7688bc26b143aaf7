// The server-runs timeline (plain canvas): a row per log, a bar per run of
// the licence server from its startup to its shutdown (an open, dashed bar
// where no shutdown was logged), the log's stretch as a thin line, and
// ticks on round dates.
const kdkRunsTimeline = (function () {
  'use strict';

  const { HOUR, COLOR, parseTime, formatTime, formatSpan, roundTicks, placeLabel, noteLabels, sizeCanvas, fitText, noteChartDrawn, note } = kdkChartBase;
  const LAYOUT = { left: 180, right: 12, top: 6, rowHeight: 28, axis: 24 };
  // Room a tick's label needs, in CSS pixels.
  const TICK_ROOM = 110;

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

  function describeRun(row, run) {
    const end = run.open ? 'no shutdown logged (log ends ' + formatTime(run.end) + ')' : formatTime(run.end);
    return row.path + ', session ' + run.number + ': ' + formatTime(run.start) + ' to ' + end + ', ' + formatSpan(run.end - run.start);
  }

  function draw(box, logs, width, readout) {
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
    const canvas = document.createElement('canvas');
    canvas.className = 'plain';
    box.appendChild(canvas);
    const xOf = (time, w) => LAYOUT.left + ((time - from) / (to - from)) * (w - LAYOUT.left - LAYOUT.right);

    function paint(newWidth) {
      const height = LAYOUT.top + rows.length * LAYOUT.rowHeight + LAYOUT.axis;
      const ctx = sizeCanvas(canvas, newWidth, height);
      const bottom = LAYOUT.top + rows.length * LAYOUT.rowHeight;
      const { ticks, parts } = roundTicks(from, to, Math.max(2, Math.floor((newWidth - LAYOUT.left) / TICK_ROOM)));
      ctx.strokeStyle = COLOR.rule;
      ctx.fillStyle = COLOR.muted;
      ctx.textBaseline = 'top';
      const extents = [];
      let lastRight = -Infinity;
      for (const tick of ticks) {
        const x = Math.round(xOf(tick, newWidth)) + 0.5;
        ctx.beginPath();
        ctx.moveTo(x, LAYOUT.top);
        ctx.lineTo(x, bottom);
        ctx.stroke();
        const placed = placeLabel(ctx, formatTime(tick, parts), x, bottom + 6, LAYOUT.left - 40, newWidth - 2, lastRight);
        if (placed) {
          extents.push(placed);
          lastRight = placed[1];
        }
      }
      rows.forEach((row, index) => paintRow(ctx, row, LAYOUT.top + index * LAYOUT.rowHeight, newWidth));
      noteLabels(canvas, extents);
      noteChartDrawn();
    }

    function paintRow(ctx, row, y, w) {
      const middle = y + LAYOUT.rowHeight / 2;
      ctx.fillStyle = COLOR.ink;
      ctx.textAlign = 'left';
      ctx.textBaseline = 'middle';
      ctx.fillText(fitText(ctx, row.label, LAYOUT.left - 12), 4, middle);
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
      const row = rows[Math.floor((event.clientY - bounds.top - LAYOUT.top) / LAYOUT.rowHeight)];
      const time = from + ((event.clientX - bounds.left - LAYOUT.left) / (bounds.width - LAYOUT.left - LAYOUT.right)) * (to - from);
      const run = row && row.runs.find((r) => r.start <= time && time <= r.end);
      readout.textContent = run ? describeRun(row, run) : '';
    });
    canvas.addEventListener('mouseleave', () => {
      readout.textContent = '';
    });
    paint(width);
    return paint;
  }

  return { draw };
})();
