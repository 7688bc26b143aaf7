// The usage chart (uPlot): a feature's licences in use, hour by hour (or
// per bucket of days before the recent window), as a stepped line under its
// capacity, days with denials marked as red bands; drag to zoom, down to an
// hour.
const kdkUsageChart = (function () {
  'use strict';

  const { HOUR, COLOR, utcDate, timeAxis, countAxis, PADDING, timeSeries, noteChartDrawn, note } = kdkChartBase;
  const { hourlySeries, denialDays } = kdkChartData;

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

  function draw(box, feature, span, width) {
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

  return { draw };
})();
