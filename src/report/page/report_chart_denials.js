// The denials chart (uPlot): a feature's denials per day, or per bucket of
// days where the page carries its older use coarser.
const kdkDenialsChart = (function () {
  'use strict';

  const { COLOR, utcDate, timeAxis, countAxis, PADDING, timeSeries, noteChartDrawn, note } = kdkChartBase;
  const { hasDenials, dailyDenials, resolutionNotes } = kdkChartData;

  function draw(box, feature, span, width) {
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

  return { draw };
})();
