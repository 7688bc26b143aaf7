// The first lines of the page: the integrity verdict over every log (logs
// cut short, findings, server runs no log holds and overlapping logs, files
// passed over, a last line still being written) and the overview of what
// was selected and read. Log paths go into the page as textContent only.
const kdkHeadline = (function () {
  'use strict';

  const { byId, list, element, isNumber, formatCount, textOf, plural, findingCount, cutShort } = kdkFormat;
  // The verdict names this many skipped files and counts the others.
  const SKIPPED_NAMED = 3;

  function skippedReason(file) {
    return file.reason === 'copy' && typeof file.copy_of === 'string' ? 'a copy of ' + textOf(file.copy_of) : textOf(file.reason);
  }

  // The verdict's lines, worst first: {text, kind ('bad', 'ok' or 'plain'),
  // href (where the details are) or null}.
  function verdictLines(report) {
    const logs = list(report.logs);
    const skipped = list(report.skipped);
    const runProblems = kdkCoverage.runProblemsText(report);
    const lines = [];
    for (const log of logs.filter(cutShort)) {
      lines.push({
        text: textOf(log.path) + ': cut short, not read to its end (damaged or truncated); its figures stop where the reading stopped',
        kind: 'bad',
        href: '#logs-details',
      });
    }
    const withFindings = logs.filter((log) => findingCount(log) > 0);
    for (const log of withFindings) {
      lines.push({ text: plural(findingCount(log), 'finding', 'findings') + ': lines missing or altered in ' + textOf(log.path), kind: 'bad', href: '#findings' });
    }
    if (runProblems) {
      const prefix = lines.length ? '' : 'Verified: no findings in the lines; ';
      lines.push({ text: prefix + runProblems, kind: 'bad', href: '#coverage' });
    }
    if (!lines.length) {
      lines.push({ text: logs.length ? 'Verified: every log read to its end, no findings' : 'Verified: no findings', kind: 'ok', href: null });
    }
    if (skipped.length) {
      const named = skipped.slice(0, SKIPPED_NAMED).map((file) => textOf(file.path) + ' (' + skippedReason(file) + ')');
      const more = skipped.length - named.length;
      lines.push({
        text: plural(skipped.length, 'file', 'files') + ' skipped: ' + named.join(', ') + (more ? ' and ' + formatCount(more) + ' more' : ''),
        kind: 'plain',
        href: null,
      });
    }
    for (const log of logs.filter((item) => item.incomplete_last_line && !cutShort(item))) {
      lines.push({ text: textOf(log.path) + ': its last line was still being written and is left out', kind: 'plain', href: null });
    }
    return lines;
  }

  function renderVerdict(report) {
    const verdict = byId('integrity-verdict');
    for (const line of verdictLines(report)) {
      const node = element(line.href ? 'a' : 'span', line.kind + ' log-text', line.text);
      if (line.href) node.setAttribute('href', line.href);
      verdict.appendChild(node);
    }
  }

  function addOverview(overview, term, description) {
    overview.appendChild(element('dt', '', term));
    overview.appendChild(element('dd', 'log-text', description));
  }

  function renderOverview(report) {
    const logs = list(report.logs);
    const features = list(report.features);
    const overview = byId('report-overview');
    const selection = report.selection || {};
    const period = report.period || {};
    const records = logs.reduce((sum, log) => sum + (isNumber(log.records) ? log.records : 0), 0);
    const untimed = logs.reduce((sum, log) => sum + (isNumber(log.records_without_time) ? log.records_without_time : 0), 0);
    addOverview(overview, 'Selected features', selection.features ? textOf(selection.features) : 'all');
    addOverview(overview, 'Selected from', selection.from ? textOf(selection.from) : 'the start of the logs');
    addOverview(overview, 'Selected to', selection.to ? textOf(selection.to) : 'the end of the logs');
    addOverview(overview, 'Report period', kdkCoverage.periodText(period));
    addOverview(overview, 'Records counted', formatCount(records) + (untimed ? ' (' + formatCount(untimed) + ' without a time)' : ''));
    addOverview(overview, 'Logs', formatCount(logs.length));
    const leftOut = isNumber(report.features_left_out) ? report.features_left_out : 0;
    addOverview(overview, 'Features', leftOut
      ? formatCount(features.length + leftOut) + ': the ' + formatCount(features.length) +
        ' that matter most in full (denials and hours at capacity, denials, licence hours); ' + formatCount(leftOut) +
        ' more left out of this page (kdk-report --json lists every feature)'
      : formatCount(features.length));
  }

  return { renderVerdict, renderOverview, skippedReason };
})();
