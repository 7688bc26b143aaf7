// What the first lines of a page must say, worked out from its data: the
// logs cut short (red, first), the findings per log, the server runs no log
// holds and the overlapping logs, "verified" only when none of these is
// there, the files skipped with their reasons, and a last line still being
// written; and how each log's row in the logs table ends.
import { runProblemsText } from './coverage_checks.mjs';

function textOf(value) {
  if (typeof value === 'string') return value;
  return value === null || value === undefined ? '\u2013' : String(value);
}

const count = (n, one, many) => n.toLocaleString('en-US') + ' ' + (n === 1 ? one : many);

function reasonOf(file) {
  return file.reason === 'copy' ? 'a copy of ' + textOf(file.copy_of) : textOf(file.reason);
}

// Each line as {text, red, href}, in the page's order.
export function expectedVerdict(report) {
  const logs = report.logs || [];
  const skipped = report.skipped || [];
  const findingsOf = (log) => (log.finding_count === undefined ? (log.findings || []).length : log.finding_count);
  const lines = [];
  for (const log of logs.filter((item) => item.complete === false)) {
    lines.push({
      text: textOf(log.path) + ': cut short, not read to its end (damaged or truncated); its figures stop where the reading stopped',
      red: true,
      href: '#logs-details',
    });
  }
  for (const log of logs.filter((item) => findingsOf(item) > 0)) {
    lines.push({ text: count(findingsOf(log), 'finding', 'findings') + ': lines missing or altered in ' + textOf(log.path), red: true, href: '#findings' });
  }
  const runProblems = runProblemsText(report);
  if (runProblems) lines.push({ text: (lines.length ? '' : 'Verified: no findings in the lines; ') + runProblems, red: true, href: '#coverage' });
  if (!lines.length) lines.push({ text: logs.length ? 'Verified: every log read to its end, no findings' : 'Verified: no findings', red: false, href: null });
  if (skipped.length) {
    const named = skipped.slice(0, 3).map((file) => textOf(file.path) + ' (' + reasonOf(file) + ')');
    const more = skipped.length - named.length;
    lines.push({ text: count(skipped.length, 'file', 'files') + ' skipped: ' + named.join(', ') + (more ? ' and ' + count(more, 'more', 'more') : ''), red: false, href: null });
  }
  for (const log of logs.filter((item) => item.incomplete_last_line && item.complete !== false)) {
    lines.push({ text: textOf(log.path) + ': its last line was still being written and is left out', red: false, href: null });
  }
  return lines;
}

// Each log's "End of the log" cell: its text and whether it is red.
export function logEnds(page) {
  return page.evaluate(() => {
    const column = Array.from(document.querySelectorAll('#logs-table thead th'), (th) => th.textContent).indexOf('End of the log');
    return Array.from(document.querySelectorAll('#logs-table tbody tr'), (row) => {
      const cell = row.cells[column];
      return { text: cell ? cell.textContent : null, red: cell ? getComputedStyle(cell).color === 'rgb(179, 38, 30)' : false };
    });
  });
}

export function expectedLogEnds(report) {
  return (report.logs || []).map((log) => {
    if (log.complete === false) return { text: 'cut short: figures up to there', red: true };
    return { text: log.incomplete_last_line ? 'last line unfinished (left out)' : 'complete', red: false };
  });
}
