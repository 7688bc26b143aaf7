// The utilisation curve (plain canvas): licences (1 to the peak, upwards)
// against the hours with at least that many in use, as a step line; the
// capacity (red, dashed) and the licences needed for 90, 95 and 99 % of the
// use (green marks) on it. Its texts sit in a band above the plot and its
// capacity label beside its line where the line leaves room. The canvas
// carries what it shows in data attributes for a reader or a test.
const kdkCurve = (function () {
  'use strict';

  const { COLOR, sizeCanvas, noteLabels } = kdkChartBase;
  const { formatCount, formatHours, isNumber } = kdkFormat;
  const HEIGHT = 230;
  const WIDEST = 720;
  // Plot area: room on the left for the licence counts, above for the
  // legend line, below for the hours.
  const LAYOUT = { left: 48, right: 10, top: 30, bottom: 28 };
  const LINE = 13;
  // Brighter than the usage chart's blue: the line is thin on a small chart.
  const LINE_COLOUR = '#2563eb';

  function sharesOf(feature) {
    const shares = feature.licences_for_use || {};
    return [shares.p90, shares.p95, shares.p99];
  }

  function draw(box, feature, boxWidth) {
    const levels = feature.licence_levels;
    const canvas = document.createElement('canvas');
    canvas.className = 'plain curve';
    canvas.setAttribute('role', 'img');
    canvas.setAttribute('aria-label', 'Utilisation curve: hours with at least N licences in use');
    const shares = sharesOf(feature);
    const capacity = isNumber(feature.capacity) && feature.capacity > 0 ? feature.capacity : null;
    canvas.dataset.points = JSON.stringify(levels.map((level) => [level.in_use, level.hours]));
    canvas.dataset.shares = JSON.stringify(shares);
    canvas.dataset.capacity = capacity === null ? '' : String(capacity);
    box.appendChild(canvas);

    function paint(newWidth) {
      const width = Math.max(320, Math.min(WIDEST, newWidth));
      const height = HEIGHT;
      const peak = levels[levels.length - 1].in_use;
      const top = Math.max(peak, capacity || 0, 1);
      const maxHours = levels[0].hours || 1;
      const plotRight = width - LAYOUT.right;
      const plotBottom = height - LAYOUT.bottom;
      const x = (hours) => LAYOUT.left + (hours / maxHours) * (plotRight - LAYOUT.left);
      const y = (licences) => plotBottom - (licences / top) * (plotBottom - LAYOUT.top);
      const ctx = sizeCanvas(canvas, width, height);
      const extents = [];
      const text = (value, at, baseline, align) => {
        const measured = ctx.measureText(value).width;
        const left = align === 'right' ? at - measured : at;
        ctx.textAlign = 'left';
        ctx.fillText(value, left, baseline);
        extents.push([left, left + measured]);
      };
      ctx.strokeStyle = '#888';
      ctx.beginPath();
      ctx.moveTo(LAYOUT.left, LAYOUT.top);
      ctx.lineTo(LAYOUT.left, plotBottom);
      ctx.lineTo(plotRight, plotBottom);
      ctx.stroke();
      ctx.fillStyle = '#333';
      text(formatCount(top), LAYOUT.left - 4, y(top) + 4, 'right');
      text('0', LAYOUT.left - 4, plotBottom + 4, 'right');
      text(formatHours(maxHours) + ' h', plotRight, height - 8, 'right');
      text('hours with at least N in use', LAYOUT.left, height - 8, 'left');
      ctx.strokeStyle = LINE_COLOUR;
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
      if (capacity) {
        ctx.strokeStyle = COLOR.bad;
        ctx.fillStyle = COLOR.bad;
        ctx.setLineDash([4, 3]);
        ctx.beginPath();
        ctx.moveTo(LAYOUT.left, y(capacity));
        ctx.lineTo(plotRight, y(capacity));
        ctx.stroke();
        ctx.setLineDash([]);
        // Above its line where the band above leaves room, else under it.
        const above = y(capacity) - 4;
        text('capacity ' + formatCount(capacity), plotRight - 2, above - LINE >= LAYOUT.top - 4 ? above : y(capacity) + LINE, 'right');
      }
      ctx.fillStyle = COLOR.share;
      const known = shares.every(isNumber);
      text('Needed for 90 / 95 / 99 % of use: ' + (known ? shares.map(formatCount).join(' / ') : '\u2013'), LAYOUT.left, LINE, 'left');
      if (known) for (const licences of shares) ctx.fillRect(LAYOUT.left - 6, y(licences) - 1, 6, 2);
      canvas.dataset.width = String(width);
      noteLabels(canvas, extents);
    }

    paint(boxWidth);
    return paint;
  }

  return { draw };
})();
