// The heat map (plain canvas): a feature's peak in use per day and hour of
// day, darker for more, red where every licence was in use. Where the days
// outnumber the pixels a column holds several days (the highest peak of
// each hour among them), so the map always ends inside its canvas.
const kdkHeatMap = (function () {
  'use strict';

  const { HOUR, DAY, COLOR, pad2, formatTime, sizeCanvas, placeLabel, noteLabels, noteChartDrawn, note } = kdkChartBase;
  const { timelineOf, hourGrid } = kdkChartData;
  const LAYOUT = { left: 40, right: 8, top: 4, rowHeight: 8, bottom: 22 };
  // Narrowest column and widest cell in CSS pixels.
  const MIN_COLUMN = 1;
  const MAX_COLUMN = 48;

  function heatColor(value, scaleTop, capacity) {
    if (value <= 0) return COLOR.empty;
    if (capacity !== null && value >= capacity) return COLOR.bad;
    const t = Math.min(1, value / scaleTop);
    const mix = (from, to) => Math.round(from + (to - from) * t);
    return 'rgb(' + mix(198, 20) + ',' + mix(219, 60) + ',' + mix(243, 125) + ')';
  }

  // The grid's days as columns that fit WIDTH: days per column, the column
  // count and width, and each column's highest peak per hour.
  function columnsFor(grid, width) {
    const room = Math.max(1, width - LAYOUT.left - LAYOUT.right);
    const daysPerColumn = Math.max(1, Math.ceil(grid.dayCount / Math.floor(room / MIN_COLUMN)));
    const count = Math.ceil(grid.dayCount / daysPerColumn);
    const columnWidth = Math.min(MAX_COLUMN, room / count);
    let values = grid.values;
    if (daysPerColumn > 1) {
      values = new Float64Array(count * 24);
      for (let day = 0; day < grid.dayCount; day++) {
        const column = Math.floor(day / daysPerColumn);
        for (let hour = 0; hour < 24; hour++) {
          values[column * 24 + hour] = Math.max(values[column * 24 + hour], grid.values[day * 24 + hour]);
        }
      }
    }
    return { daysPerColumn, count, columnWidth, values };
  }

  function draw(box, feature, span, width, readout) {
    const grid = hourGrid(feature, span);
    const coarse = timelineOf(feature).coarse;
    if (!grid && coarse) return note(box, 'Nothing was in use from ' + formatTime(coarse.to, 'date') + ' on.');
    if (!grid) return note(box, 'Nothing was in use in this period.');
    const capacity = typeof feature.capacity === 'number' && feature.capacity > 0 ? feature.capacity : null;
    const scaleTop = Math.max(1, capacity || grid.max);
    const canvas = document.createElement('canvas');
    canvas.className = 'plain';
    box.appendChild(canvas);
    let columns = null;
    let caption = '';

    function paint(newWidth) {
      columns = columnsFor(grid, newWidth);
      caption = 'Darker: more in use' + (capacity === null ? ' (darkest: ' + grid.max + ')' : '; red: all ' + capacity + ' in use') +
        (columns.daysPerColumn > 1 ? '; each column ' + columns.daysPerColumn + ' days, their highest peak' : '') + '. Point at a cell for its figure.';
      readout.textContent = caption;
      const gridHeight = 24 * LAYOUT.rowHeight;
      const ctx = sizeCanvas(canvas, newWidth, LAYOUT.top + gridHeight + LAYOUT.bottom);
      const cell = columns.columnWidth;
      for (let column = 0; column < columns.count; column++) {
        for (let hour = 0; hour < 24; hour++) {
          ctx.fillStyle = heatColor(columns.values[column * 24 + hour], scaleTop, capacity);
          const x = LAYOUT.left + column * cell;
          ctx.fillRect(x, LAYOUT.top + hour * LAYOUT.rowHeight, Math.max(1, cell - (cell > 2 ? 0.5 : 0)), LAYOUT.rowHeight - 0.5);
        }
      }
      ctx.fillStyle = COLOR.muted;
      ctx.textBaseline = 'middle';
      ctx.textAlign = 'right';
      const extents = [];
      for (let hour = 0; hour < 24; hour += 6) {
        const text = pad2(hour) + ':00';
        ctx.fillText(text, LAYOUT.left - 4, LAYOUT.top + (hour + 0.5) * LAYOUT.rowHeight);
        extents.push([LAYOUT.left - 4 - ctx.measureText(text).width, LAYOUT.left - 4]);
      }
      // Dates as MM-DD, with the year on the first label and wherever the
      // year changes; a label that would run into the one before is left
      // out, and one at the edge is moved in.
      ctx.textBaseline = 'top';
      const rightEdge = LAYOUT.left + columns.count * cell;
      const labelEvery = Math.max(1, Math.ceil(70 / cell));
      let lastYear = null;
      let lastRight = -Infinity;
      for (let column = 0; column < columns.count; column += labelEvery) {
        const date = formatTime(grid.firstDay + column * columns.daysPerColumn * DAY, 'date');
        const year = date.slice(0, 4);
        const text = year === lastYear ? date.slice(5) : date;
        const x = LAYOUT.left + column * cell;
        const placed = placeLabel(ctx, text, x + ctx.measureText(text).width / 2, LAYOUT.top + gridHeight + 6, LAYOUT.left, rightEdge, lastRight);
        if (!placed) continue;
        extents.push(placed);
        lastYear = year;
        lastRight = placed[1];
      }
      noteLabels(canvas, extents);
      noteChartDrawn();
    }

    canvas.addEventListener('mousemove', (event) => {
      const bounds = canvas.getBoundingClientRect();
      const column = Math.floor((event.clientX - bounds.left - LAYOUT.left) / columns.columnWidth);
      const hour = Math.floor((event.clientY - bounds.top - LAYOUT.top) / LAYOUT.rowHeight);
      if (column < 0 || column >= columns.count || hour < 0 || hour > 23) {
        readout.textContent = caption;
        return;
      }
      const peak = columns.values[column * 24 + hour];
      const start = grid.firstDay + column * columns.daysPerColumn * DAY + hour * HOUR;
      if (columns.daysPerColumn === 1) {
        readout.textContent = formatTime(start) + ' to ' + formatTime(start + HOUR).slice(11) + ': peak ' + peak + ' in use';
      } else {
        const lastDay = Math.min(grid.dayCount, (column + 1) * columns.daysPerColumn) - 1;
        readout.textContent = formatTime(start, 'date') + ' to ' + formatTime(grid.firstDay + lastDay * DAY, 'date') + ', ' +
          pad2(hour) + ':00 to ' + pad2(hour + 1) + ':00: highest peak ' + peak + ' in use';
      }
    });
    canvas.addEventListener('mouseleave', () => {
      readout.textContent = caption;
    });
    paint(width);
    return paint;
  }

  return { draw };
})();
