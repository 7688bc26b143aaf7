// The chart of a pool's months (plain canvas): per calendar month of the
// period the licences needed at the planning share (bars) and the peak in
// use (a line with a dot a month), the capacity as a red dashed line, and
// the trend, the straight line through the months' licences needed
// (first_month_licences + m x licences_per_month), dashed. A month the logs
// do not cover is shaded and has no bar. Drawn only when the period touches
// two months or more. The canvas carries what it shows in data attributes
// for a reader or a test.
const kdkMonthsChart = (function () {
  'use strict';

  const { COLOR, sizeCanvas, placeLabel, noteLabels } = kdkChartBase;
  const { element, isNumber, formatCount, formatTrend, spellRuns, neededTitle } = kdkFormat;
  const HEIGHT = 240;
  const WIDEST = 720;
  // Plot area: room on the left for the licence counts, above for the
  // legend, below for the months.
  const LAYOUT = { left: 48, right: 12, top: 34, bottom: 24 };
  const LINE = 13;
  const PEAK = '#1d2733';
  const TREND = '#7c3aed';
  // A legend entry's mark and the room after its label.
  const MARK_ROOM = 18;
  const ENTRY_GAP = 14;
  // Licences between the ticks of the scale.
  const TICK_STEPS = [1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000, 50000, 100000];

  function barMark(ctx, x, middleY) {
    ctx.fillStyle = COLOR.useFill;
    ctx.strokeStyle = COLOR.use;
    ctx.lineWidth = 1;
    ctx.fillRect(x + 2, middleY - 5, 10, 10);
    ctx.strokeRect(x + 2.5, middleY - 4.5, 9, 9);
  }

  function lineMark(colour, dash) {
    return (ctx, x, middleY) => {
      ctx.strokeStyle = colour;
      ctx.lineWidth = 2;
      ctx.setLineDash(dash);
      ctx.beginPath();
      ctx.moveTo(x, middleY);
      ctx.lineTo(x + 14, middleY);
      ctx.stroke();
      ctx.setLineDash([]);
      ctx.lineWidth = 1;
    };
  }

  // The item's months as the chart draws them, or null when the page
  // carries none (one month, no period) or they do not match the period's.
  function monthsOf(item, span) {
    const months = span && Array.isArray(span.months) ? span.months : [];
    const carried = item && item.months && typeof item.months === 'object' ? item.months : null;
    if (months.length < 2 || !carried) return null;
    const count = months.length;
    const needed = spellRuns(carried.licences_needed, count);
    const peak = spellRuns(carried.peak_in_use, count);
    if (needed.length !== count || peak.length !== count) return null;
    const trend = item.trend && isNumber(item.trend.licences_per_month) && isNumber(item.trend.first_month_licences) ? item.trend : null;
    return {
      names: months.map((month) => month.name),
      covered: months.map((month) => isNumber(month.coveredHours) && month.coveredHours > 0),
      needed: needed.map((value) => (isNumber(value) ? value : 0)),
      peak: peak.map((value) => (isNumber(value) ? value : 0)),
      trend: trend ? months.map((_, m) => trend.first_month_licences + m * trend.licences_per_month) : null,
      perMonth: trend ? trend.licences_per_month : null,
      fullBy: trend && typeof trend.full_by === 'string' ? trend.full_by : null,
    };
  }

  // The licences at the top of the scale: a whole number above everything
  // drawn but a trend that runs far past it.
  function scaleTop(data, capacity) {
    let top = Math.max(1, capacity || 0, ...data.needed, ...data.peak);
    if (data.trend) top = Math.max(top, ...data.trend.filter((value) => value <= 2 * top));
    return Math.max(2, Math.ceil(top * 1.1));
  }

  function draw(box, item, span, share, boxWidth) {
    const data = monthsOf(item, span);
    const capacity = isNumber(item.capacity) && item.capacity > 0 ? item.capacity : null;
    const canvas = document.createElement('canvas');
    canvas.className = 'plain months';
    canvas.setAttribute('role', 'img');
    canvas.setAttribute('aria-label', 'Licences needed and peak in use month by month, with the capacity and the trend');
    canvas.dataset.months = JSON.stringify(data.names);
    canvas.dataset.needed = JSON.stringify(data.needed);
    canvas.dataset.peak = JSON.stringify(data.peak);
    canvas.dataset.trend = data.trend ? JSON.stringify(data.trend) : '';
    canvas.dataset.capacity = capacity === null ? '' : String(capacity);
    box.appendChild(canvas);
    const count = data.names.length;

    // The legend's entries: a label after a mark drawn by MARK(x, y).
    const entries = [{ label: neededTitle(share), mark: barMark }, { label: 'Peak in use', mark: lineMark(PEAK, []) }];
    if (capacity !== null) entries.push({ label: 'Capacity ' + formatCount(capacity), mark: lineMark(COLOR.bad, [4, 3]) });
    if (data.trend) entries.push({ label: 'Trend (straight line)', mark: lineMark(TREND, [7, 4]) });

    function paint(newWidth) {
      const width = Math.max(320, Math.min(WIDEST, newWidth));
      const height = HEIGHT;
      const ctx = sizeCanvas(canvas, width, height);
      const extents = [];
      const text = (value, at, baseline, align) => {
        const measured = ctx.measureText(value).width;
        const left = align === 'right' ? at - measured : at;
        ctx.textAlign = 'left';
        ctx.fillText(value, left, baseline);
        extents.push([left, left + measured]);
        return left + measured;
      };
      // The legend above the plot, on as many lines as the width asks.
      const plotRight = width - LAYOUT.right;
      let x = LAYOUT.left;
      let legendY = LINE + 2;
      for (const { label, mark } of entries) {
        const needs = MARK_ROOM + ctx.measureText(label).width;
        if (x > LAYOUT.left && x + needs > plotRight) {
          x = LAYOUT.left;
          legendY += LINE + 3;
        }
        mark(ctx, x, legendY - 4);
        ctx.fillStyle = '#333';
        x = text(label, x + MARK_ROOM, legendY, 'left') + ENTRY_GAP;
      }
      const plotTop = legendY + LAYOUT.top - LINE - 2;
      const top = scaleTop(data, capacity);
      const plotBottom = height - LAYOUT.bottom;
      const band = (plotRight - LAYOUT.left) / count;
      const middle = (m) => LAYOUT.left + (m + 0.5) * band;
      const y = (licences) => plotBottom - (licences / top) * (plotBottom - plotTop);
      // Months the logs do not cover, shaded.
      ctx.fillStyle = COLOR.empty;
      data.covered.forEach((covered, m) => {
        if (!covered) ctx.fillRect(LAYOUT.left + m * band, plotTop, band, plotBottom - plotTop);
      });
      ctx.strokeStyle = '#888';
      ctx.lineWidth = 1;
      ctx.beginPath();
      ctx.moveTo(LAYOUT.left, plotTop);
      ctx.lineTo(LAYOUT.left, plotBottom);
      ctx.lineTo(plotRight, plotBottom);
      ctx.stroke();
      // Whole-licence ticks with light lines across, at most five.
      const step = TICK_STEPS.find((candidate) => top / candidate <= 5) || Math.ceil(top / 5);
      for (let licences = 0; licences <= top; licences += step) {
        if (licences > 0) {
          ctx.strokeStyle = COLOR.rule;
          ctx.beginPath();
          ctx.moveTo(LAYOUT.left + 1, Math.round(y(licences)) + 0.5);
          ctx.lineTo(plotRight, Math.round(y(licences)) + 0.5);
          ctx.stroke();
        }
        ctx.fillStyle = '#333';
        text(formatCount(licences), LAYOUT.left - 4, y(licences) + 4, 'right');
      }
      // The months under their bars; a label that would run into the one
      // before is left out.
      let after = -Infinity;
      data.names.forEach((name, m) => {
        const placed = placeLabel(ctx, name, middle(m), height - 8, 0, width, after);
        if (placed) {
          extents.push(placed);
          after = placed[1];
        }
      });
      // Bars: the licences needed.
      const barWidth = Math.max(2, Math.min(48, band * 0.6));
      ctx.fillStyle = COLOR.useFill;
      ctx.strokeStyle = COLOR.use;
      data.needed.forEach((needed, m) => {
        if (!data.covered[m] || needed <= 0) return;
        const x = middle(m) - barWidth / 2;
        ctx.fillRect(x, y(needed), barWidth, plotBottom - y(needed));
        ctx.strokeRect(x + 0.5, y(needed) + 0.5, barWidth - 1, plotBottom - y(needed) - 0.5);
      });
      // Within the plot only: the trend may run below 0 or past the top.
      ctx.save();
      ctx.beginPath();
      ctx.rect(LAYOUT.left, plotTop, plotRight - LAYOUT.left, plotBottom - plotTop);
      ctx.clip();
      if (capacity !== null) {
        ctx.strokeStyle = COLOR.bad;
        ctx.setLineDash([4, 3]);
        ctx.lineWidth = 1.5;
        ctx.beginPath();
        ctx.moveTo(LAYOUT.left, y(capacity));
        ctx.lineTo(plotRight, y(capacity));
        ctx.stroke();
      }
      if (data.trend) {
        ctx.strokeStyle = TREND;
        ctx.setLineDash([7, 4]);
        ctx.lineWidth = 2;
        ctx.beginPath();
        ctx.moveTo(middle(0), y(data.trend[0]));
        ctx.lineTo(middle(count - 1), y(data.trend[count - 1]));
        ctx.stroke();
      }
      ctx.setLineDash([]);
      ctx.strokeStyle = PEAK;
      ctx.fillStyle = PEAK;
      ctx.lineWidth = 1.5;
      ctx.beginPath();
      data.peak.forEach((peak, m) => (m === 0 ? ctx.moveTo(middle(m), y(peak)) : ctx.lineTo(middle(m), y(peak))));
      ctx.stroke();
      for (let m = 0; m < count; m++) {
        ctx.beginPath();
        ctx.arc(middle(m), y(data.peak[m]), 2.5, 0, 2 * Math.PI);
        ctx.fill();
      }
      ctx.restore();
      canvas.dataset.width = String(width);
      noteLabels(canvas, extents);
    }

    paint(boxWidth);
    return paint;
  }

  // Adds to PARENT (in the page, so that the chart takes its width) the
  // block of a feature's or pool's months: the chart and what the trend is;
  // nothing when the period touches fewer than two months.
  function addBlock(parent, item, span, share, drawChart) {
    if (!monthsOf(item, span)) return;
    const holder = element('div', 'months-block');
    parent.appendChild(holder);
    holder.appendChild(element('h4', '', 'Month by month'));
    // Like the curve's box, without data-chart: that marks the charts over time.
    const box = element('div', 'chart-box months-box');
    holder.appendChild(box);
    drawChart(box, (width) => draw(box, item, span, share, width));
    const trend = item.trend && isNumber(item.trend.licences_per_month) ? item.trend : null;
    const note = trend
      ? 'Trend: ' + formatTrend(trend.licences_per_month, trend.full_by).replace(' a month', ' licences a month') + '. A straight line through the past months, not a forecast.'
      : 'No trend: it takes three months with covered time.';
    holder.appendChild(element('p', 'note months-note', note));
  }

  return { addBlock, draw, monthsOf };
})();
