// The logs table under the heading (a row per log, a log cut short in red),
// the list of files passed over, and the findings table. Log paths and
// texts go into the page as textContent only.
const kdkLogsTable = (function () {
  'use strict';

  const { DASH, byId, list, element, addCell, pathCell, isNumber, formatCount, formatHours, formatStamp, textOf, plural } = kdkFormat;
  const { findingCount, sessionCount, cutShort } = kdkFormat;
  // Past this many logs the logs table starts folded behind one line.
  const LOGS_OPEN_UP_TO = 10;

  // The record lines a log holds that no figure counts, and why.
  function leftOutText(leftOut) {
    const parts = [];
    const reasons = [
      ['failed_verification', 'failed verification'],
      ['encoded_layout', 'in an encoded layout'],
      ['not_selected', 'not selected'],
    ];
    for (const [key, reason] of reasons) {
      if (leftOut && isNumber(leftOut[key]) && leftOut[key] > 0) parts.push(formatCount(leftOut[key]) + ' ' + reason);
    }
    return parts.length ? parts.join(', ') : 'none';
  }

  // How a log ends: cut short (the scan stopped in it), a last line still
  // being written (left out), or read to its end.
  function endOf(log) {
    if (cutShort(log)) return { text: 'cut short: figures up to there', className: 'bad' };
    if (log.incomplete_last_line) return { text: 'last line unfinished (left out)', className: '' };
    return { text: 'complete', className: '' };
  }

  function render(report) {
    const logs = list(report.logs);
    const period = report.period || {};
    const records = logs.reduce((sum, log) => sum + (isNumber(log.records) ? log.records : 0), 0);
    const findings = logs.reduce((sum, log) => sum + findingCount(log), 0);
    const withFindings = logs.filter((log) => findingCount(log) > 0).length;
    const short = logs.filter(cutShort).length;
    const leftOut = {};
    for (const log of logs) {
      for (const [key, count] of Object.entries(log.left_out || {})) {
        if (isNumber(count)) leftOut[key] = (leftOut[key] || 0) + count;
      }
    }
    byId('logs-summary').textContent = formatCount(logs.length) + ' logs, ' + kdkCoverage.periodRange(period) + ', ' + formatCount(records) + ' records, ' +
      formatCount(findings) + ' findings' + (withFindings ? ' in ' + formatCount(withFindings) + ' logs' : '') +
      (short ? ', ' + plural(short, 'log', 'logs') + ' cut short' : '') +
      '; record lines left out: ' + leftOutText(leftOut);
    if (logs.length > LOGS_OPEN_UP_TO) byId('logs-details').open = false;
    const body = byId('logs-table').tBodies[0];
    for (const log of logs) {
      const row = element('tr', cutShort(log) ? 'cut-short' : '');
      pathCell(row, log.path);
      addCell(row, formatStamp(log.first_stamp), 'stamp');
      addCell(row, formatStamp(log.last_stamp), 'stamp');
      addCell(row, formatHours(log.covered_hours), 'num');
      addCell(row, formatCount(log.size), 'num');
      addCell(row, formatCount(log.records), 'num');
      addCell(row, formatCount(log.records_without_time), 'num');
      addCell(row, formatCount(sessionCount(log)), 'num');
      addCell(row, formatCount(findingCount(log)), 'num');
      addCell(row, leftOutText(log.left_out));
      const end = endOf(log);
      addCell(row, end.text, end.className);
      body.appendChild(row);
    }
  }

  // The files passed over: not usage logs, and copies of a log read.
  function renderSkipped(report) {
    const skipped = list(report.skipped);
    const box = byId('skipped-files');
    for (const file of skipped) {
      box.appendChild(element('li', 'log-text path', 'Skipped ' + textOf(file.path) + ': ' + kdkHeadline.skippedReason(file)));
    }
    box.hidden = skipped.length === 0;
  }

  function renderFindings(logs) {
    const table = byId('findings-table');
    const body = table.tBodies[0];
    for (const log of logs) {
      for (const finding of list(log.findings)) {
        const row = element('tr');
        pathCell(row, log.path);
        addCell(row, isNumber(finding.line) ? formatCount(finding.line) : DASH, 'num');
        addCell(row, isNumber(finding.file_line) ? formatCount(finding.file_line) : DASH, 'num');
        addCell(row, textOf(finding.text), 'log-text');
        body.appendChild(row);
      }
    }
    if (!body.rows.length) {
      table.hidden = true;
      byId('findings-none').textContent = 'No findings: every log checked out line by line.';
    }
    const cutLogs = logs.filter((log) => findingCount(log) > list(log.findings).length);
    if (cutLogs.length) {
      const note = byId('findings-cut');
      note.hidden = false;
      note.textContent =
        cutLogs.map((log) => textOf(log.path) + ': the first ' + formatCount(list(log.findings).length) + ' of ' + plural(findingCount(log), 'finding', 'findings')).join('; ') +
        '. kdk-usage and kdk-report --json list them all.';
    }
  }

  return { render, renderSkipped, renderFindings };
})();
