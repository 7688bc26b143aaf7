// The report page's start: reads the report from the inert JSON block and
// builds the page from the parts the files before this one define (the
// headline, the coverage, the answer, the tables, the feature sections),
// the server runs, and the redrawing of every chart at a new width: after a
// resize, and before printing, when every open section is built first.
(function () {
  'use strict';

  const { byId, list, element, isNumber, textOf, plural, sessionCount, planningShare } = kdkFormat;
  // Chart width while printing: an A4 or Letter page between its margins.
  const PRINT_WIDTH = 680;

  // --- Server runs ----------------------------------------------------------

  function renderSessions(logs) {
    const timeline = byId('sessions-timeline');
    const readout = element('div', 'readout');
    timeline.after(readout);
    timeline.dataset.chart = 'sessions';
    kdkChartBase.drawInto(timeline, (width) => kdkRunsTimeline.draw(timeline, logs, width, readout), 900);

    kdkCoverage.renderSessionsTable(logs);
    const joinedLogs = logs.filter((log) => isNumber(log.session_count));
    if (joinedLogs.length) {
      const note = byId('sessions-joined');
      note.hidden = false;
      note.textContent =
        joinedLogs.map((log) => textOf(log.path) + ': ' + plural(sessionCount(log), 'run', 'runs')).join('; ') +
        '. Runs with the shortest gaps between them are shown joined, each as one bar and one row; kdk-report --json lists every run.';
    }
  }

  // --- Resizing and printing ------------------------------------------------

  // Printing, or a print preview through the print media: every open
  // section and pool built, every chart drawn at the paper's width. Back on
  // screen, at the window's.
  function followResizes(buildOpen) {
    const onScreen = () => kdkChartBase.redrawCharts((box) => box.clientWidth);
    const forPrint = () => {
      buildOpen();
      kdkChartBase.redrawCharts(() => PRINT_WIDTH);
    };
    let pending = null;
    window.addEventListener('resize', () => {
      clearTimeout(pending);
      pending = setTimeout(onScreen, 150);
    });
    window.addEventListener('beforeprint', forPrint);
    window.addEventListener('afterprint', onScreen);
    const print = window.matchMedia('print');
    print.addEventListener('change', () => (print.matches ? forPrint() : onScreen()));
  }

  // --- Start ----------------------------------------------------------------

  function readReport() {
    try {
      return JSON.parse(byId('report-data').textContent);
    } catch (error) {
      byId('integrity-verdict').textContent = 'This page is damaged: its report data cannot be read.';
      return null;
    }
  }

  function main() {
    const report = readReport();
    if (!report) return;
    const logs = list(report.logs);
    const features = list(report.features);
    const share = planningShare(report);
    byId('report-tool').textContent = 'Written by ' + textOf(report.tool) + ' ' + textOf(report.version);
    kdkHeadline.renderVerdict(report);
    kdkHeadline.renderOverview(report);
    kdkCoverage.renderCoverage(report);
    kdkAnswer.render(report, share);
    kdkUsers.renderGroupTotals(report);
    const span = kdkChartBase.reportSpan(report.period);
    const pools = kdkSizing.renderPoolSizing(list(report.pool_sizing), byId('answer'), share, kdkSections.drawChart, span);
    kdkLogsTable.render(report);
    kdkLogsTable.renderSkipped(report);
    const sections = kdkSections.render(features, span, share);
    const tablePools = kdkFeaturesTable.tablePools(report, features);
    kdkFeaturesTable.render(features, tablePools, sections.openFeature, pools.openPool, share);
    renderSessions(logs);
    kdkLogsTable.renderFindings(logs);
    followResizes(() => {
      sections.buildOpen();
      pools.buildOpen();
    });
  }

  main();
})();
