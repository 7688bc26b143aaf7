// What the logs cover of the report period: the period's line (where each
// end came from), the strip under the heading (covered stretches, gaps and
// overlapping logs, each with its times on hover), its caption (the line
// kdk-report prints on the console), the lists of gaps, missing server runs
// and overlaps, what the verdict counts of them, and the server runs table
// with the time before each run. Log paths reach the page as textContent or
// a title attribute only.
const kdkCoverage = (function () {
  'use strict';

  const { DASH, byId, list, element, addCell, pathCell, isNumber, formatCount, formatHours, formatStamp, textOf, plural } = kdkFormat;
  const HOUR = 3600;
  const DAY = 86400;
  // The gaps table starts folded past this many gaps.
  const GAPS_OPEN_UP_TO = 10;
  // The caption names this many stretches of missing runs and this many of
  // the runs two logs both hold, as the console does.
  const NAMED = 3;
  // Dates written under the strip at most.
  const AXIS_LABELS = 8;

  function seconds(hours) {
    return isNumber(hours) ? Math.round(hours * HOUR) : null;
  }

  // A figure to one decimal as the console prints it (C's "%.1f": the
  // nearest of the binary value, an exact half to the even digit; toFixed
  // rounds such a half up, and only x.25 and x.75 are exact halves).
  function oneDecimal(value) {
    if (Number.isInteger(value * 4) && !Number.isInteger(value * 2)) {
      const tenths = Math.floor(value * 10);
      return ((tenths % 2 === 0 ? tenths : tenths + 1) / 10).toFixed(1);
    }
    return value.toFixed(1);
  }

  // Hours of SECONDS to one decimal, thousands grouped by commas: "1,464.0".
  function groupedHours(secondsCount) {
    const [whole, tenth] = oneDecimal(secondsCount / HOUR).split('.');
    return whole.replace(/\B(?=(\d{3})+$)/g, ',') + '.' + tenth;
  }

  // "2024-03-02 10:00" of "2024-03-02T10:00:00".
  function minuteOf(stamp) {
    return typeof stamp === 'string' ? stamp.slice(0, 16).replace('T', ' ') : DASH;
  }

  function hoursText(hours) {
    return formatHours(hours) + ' h';
  }

  function runsText(missing) {
    return missing.first === missing.last ? 'run ' + missing.first : 'runs ' + missing.first + '-' + missing.last;
  }

  // --- What the verdict counts ----------------------------------------------

  function missingRunCount(logs) {
    let count = 0;
    for (const log of logs) {
      for (const missing of list(log.runs_missing)) {
        if (isNumber(missing.first) && isNumber(missing.last)) count += missing.last - missing.first + 1;
      }
    }
    return count;
  }

  // "8 server runs missing, 1 overlap", or '' when the logs hold every run
  // and none overlaps another.
  function runProblemsText(report) {
    const parts = [];
    const missing = missingRunCount(list(report.logs));
    const overlaps = list((report.coverage || {}).overlaps).length;
    if (missing) parts.push(plural(missing, 'server run', 'server runs') + ' missing');
    if (overlaps) parts.push(plural(overlaps, 'overlap', 'overlaps'));
    return parts.join(', ');
  }

  // --- The period's line ----------------------------------------------------

  const SOURCE_OF = {
    from: { window: "the date window's first day", logs: "the logs' first day" },
    to: { window: "the date window's last day", logs: "the logs' last day" },
  };

  function periodEnd(period, end) {
    const source = SOURCE_OF[end][period[end + '_source']];
    return textOf(period[end]) + (source ? ' (' + source + ')' : '');
  }

  // "2024-03-01 (the date window's first day) to 2024-03-31 (the logs' last
  // day), 744.0 hours", or the period's note when there is no period.
  function periodText(period) {
    if (!period || !period.from || !period.to) {
      return period && typeof period.note === 'string' ? period.note : 'no report period: the logs hold no dated record';
    }
    return periodEnd(period, 'from') + ' to ' + periodEnd(period, 'to') + (isNumber(period.hours) ? ', ' + formatHours(period.hours) + ' hours' : '');
  }

  // "2024-03-01 to 2024-03-31", or "no report period".
  function periodRange(period) {
    return period && period.from && period.to ? textOf(period.from) + ' to ' + textOf(period.to) : 'no report period';
  }

  // --- The caption: the console's line --------------------------------------

  function gapSeconds(gap) {
    const from = kdkChartBase.parseTime(gap.from);
    const to = kdkChartBase.parseTime(gap.to);
    return from === null || to === null ? seconds(gap.hours) : to - from;
  }

  // "Logs cover 912.0 of 1,464.0 hours (62.3 %): 3 gaps, longest ...; runs
  // 7-10 of logs/a.log missing; 1 overlap", as kdk-report prints it.
  function captionText(report) {
    const period = report.period || {};
    const cover = report.coverage || {};
    const periodSeconds = seconds(period.hours);
    const coveredSeconds = seconds(cover.hours);
    if (!periodSeconds || coveredSeconds === null) return typeof period.note === 'string' ? 'No report period: ' + period.note + '.' : '';
    const share = oneDecimal((100 * coveredSeconds) / periodSeconds);
    const parts = [];
    const gaps = list(cover.gaps);
    if (!gaps.length) {
      parts.push('no gaps');
    } else {
      let longest = gaps[0];
      for (const gap of gaps) if (gapSeconds(gap) > gapSeconds(longest)) longest = gap;
      parts.push(plural(gaps.length, 'gap', 'gaps') + (gaps.length === 1 ? ', ' : ', longest ') + minuteOf(longest.from) + ' to ' +
        minuteOf(longest.to) + ' (' + groupedHours(gapSeconds(longest)) + ' h)');
    }
    const logs = list(report.logs);
    let named = 0;
    let unnamed = 0;
    for (const log of logs) {
      for (const missing of list(log.runs_missing)) {
        if (named === NAMED) {
          unnamed++;
          continue;
        }
        named++;
        parts.push(runsText(missing) + ' of ' + textOf(log.path) + (typeof missing.after_log === 'string' ? ' (after ' + missing.after_log + ')' : '') + ' missing');
      }
    }
    if (unnamed) parts.push(unnamed + ' more stretches of runs missing');
    const overlaps = list(cover.overlaps);
    if (overlaps.length) {
      let text = plural(overlaps.length, 'overlap', 'overlaps');
      const copies = overlaps.find((overlap) => list(overlap.runs_in_both).length > 0);
      if (copies) {
        const runs = list(copies.runs_in_both);
        text += (runs.length === 1 ? ': run ' : ': runs ') + runs.slice(0, NAMED).join(', ') + (runs.length > NAMED ? ', ...' : '') +
          ' in both ' + textOf(list(copies.logs)[0]) + ' and ' + textOf(list(copies.logs)[1]) + ', use counted twice (leave one log out)';
      }
      parts.push(text);
    }
    return 'Logs cover ' + groupedHours(coveredSeconds) + ' of ' + groupedHours(periodSeconds) + ' hours (' + share + ' %)' +
      parts.map((part, i) => (i === 0 ? ': ' : '; ') + part).join('');
  }

  // --- The strip --------------------------------------------------------------

  // The covered stretches: the period without its gaps.
  function coveredStretches(start, end, gaps) {
    const stretches = [];
    let from = start;
    for (const gap of gaps) {
      if (gap.start > from) stretches.push({ start: from, end: gap.start });
      from = Math.max(from, gap.end);
    }
    if (end > from) stretches.push({ start: from, end });
    return stretches;
  }

  function stamp(time) {
    return new Date(time * 1000).toISOString().slice(0, 19);
  }

  // One stretch of a lane: placed by its share of the period, its times in
  // data attributes (for a reader or a test) and in its tooltip.
  function stretchBox(kind, stretch, span, title) {
    const box = element('span', 'stretch ' + kind);
    box.style.left = ((100 * (stretch.start - span.start)) / (span.end - span.start)) + '%';
    box.style.width = ((100 * (stretch.end - stretch.start)) / (span.end - span.start)) + '%';
    box.dataset.kind = kind;
    box.dataset.from = stamp(stretch.start);
    box.dataset.to = stamp(stretch.end);
    box.title = title;
    return box;
  }

  function stretchTitle(what, stretch, hours) {
    return what + ': ' + formatStamp(stamp(stretch.start)) + ' to ' + formatStamp(stamp(stretch.end)) + ' (' + hoursText(hours) + ')';
  }

  // Dates under the strip: the period's start and end (00:00 of the day
  // after its last day, as the last gap's end reads) at its ends, and whole
  // days between, as many as fit.
  function axis(span) {
    const box = element('div', 'coverage-axis');
    const days = Math.round((span.end - span.start) / DAY);
    const step = Math.max(1, Math.ceil(days / AXIS_LABELS));
    const at = (time, text, className) => {
      const label = element('span', className, text);
      label.style.left = ((100 * (time - span.start)) / (span.end - span.start)) + '%';
      box.appendChild(label);
    };
    // The ends' dates are the wider: no day is labelled this near them.
    const clear = 0.12 * days;
    at(span.start, stamp(span.start).slice(0, 10), 'first');
    for (let day = step; day < days; day += step) {
      if (day >= clear && day <= days - clear) at(span.start + day * DAY, stamp(span.start + day * DAY).slice(5, 10), '');
    }
    box.appendChild(element('span', 'last', stamp(span.end).slice(0, 10)));
    return box;
  }

  function legend() {
    const box = element('div', 'coverage-legend note');
    for (const [kind, text] of [['covered', 'covered by a log'], ['gap', 'gap: no log covers it'], ['overlap', 'two logs overlap']]) {
      const item = element('span');
      item.appendChild(element('span', 'swatch ' + kind));
      item.appendChild(document.createTextNode(text));
      box.appendChild(item);
    }
    return box;
  }

  function overlapTitle(overlap) {
    const logs = list(overlap.logs);
    const runs = list(overlap.runs_in_both);
    return textOf(logs[0]) + ' and ' + textOf(logs[1]) + ' overlap ' + formatStamp(overlap.from) + ' to ' + formatStamp(overlap.to) +
      ' (' + hoursText(overlap.hours) + ')' + (runs.length ? '; ' + (runs.length === 1 ? 'run ' : 'runs ') + runs.join(', ') + ' in both' : '');
  }

  function strip(report, span) {
    const cover = report.coverage || {};
    const timed = (item) => ({ start: kdkChartBase.parseTime(item.from), end: kdkChartBase.parseTime(item.to), item });
    const gaps = list(cover.gaps).map(timed).filter((gap) => gap.start !== null && gap.end !== null);
    const box = element('div', 'coverage-strip');
    box.id = 'coverage-strip';
    box.setAttribute('role', 'img');
    const lane = element('div', 'lane');
    for (const stretch of coveredStretches(span.start, span.end, gaps)) {
      lane.appendChild(stretchBox('covered', stretch, span, stretchTitle('Covered', stretch, (stretch.end - stretch.start) / HOUR)));
    }
    for (const gap of gaps) lane.appendChild(stretchBox('gap', gap, span, stretchTitle('Gap, no log covers it', gap, gap.item.hours)));
    box.appendChild(lane);
    const overlaps = list(cover.overlaps).map(timed).filter((overlap) => overlap.start !== null && overlap.end !== null);
    if (overlaps.length) {
      const overlapLane = element('div', 'lane overlaps');
      for (const overlap of overlaps) overlapLane.appendChild(stretchBox('overlap', overlap, span, overlapTitle(overlap.item)));
      box.appendChild(overlapLane);
    }
    return box;
  }

  // --- The lists ------------------------------------------------------------

  function gapsTable(gaps) {
    const details = element('details', 'coverage-gaps');
    details.id = 'coverage-gaps';
    const total = gaps.reduce((sum, gap) => sum + (isNumber(gap.hours) ? gap.hours : 0), 0);
    details.appendChild(element('summary', '', plural(gaps.length, 'gap', 'gaps') + ' of an hour or more, ' + hoursText(total) + ' in all'));
    const table = element('table', 'data');
    const head = table.createTHead().insertRow();
    for (const heading of ['From', 'To', 'Hours']) head.appendChild(element('th', heading === 'Hours' ? 'num' : '', heading));
    const body = table.createTBody();
    for (const gap of gaps) {
      const row = body.insertRow();
      addCell(row, formatStamp(gap.from), 'stamp');
      addCell(row, formatStamp(gap.to), 'stamp');
      addCell(row, formatHours(gap.hours), 'num');
    }
    details.appendChild(table);
    details.open = gaps.length <= GAPS_OPEN_UP_TO;
    return details;
  }

  function pathText(path) {
    return element('span', 'log-text', textOf(path));
  }

  // "logs/a.log: runs 7-10 missing, between run 6 and run 11".
  function runsMissingList(logs) {
    const listElement = element('ul', 'coverage-list');
    listElement.id = 'coverage-runs-missing';
    for (const log of logs) {
      for (const missing of list(log.runs_missing)) {
        const item = element('li');
        item.dataset.first = String(missing.first);
        item.dataset.last = String(missing.last);
        item.appendChild(pathText(log.path));
        item.appendChild(document.createTextNode(': ' + runsText(missing) + ' in no log given, between run ' + textOf(missing.after_run)));
        if (typeof missing.after_log === 'string') {
          item.appendChild(document.createTextNode(' of '));
          item.appendChild(pathText(missing.after_log));
        }
        item.appendChild(document.createTextNode(' and run ' + textOf(missing.before_run)));
        listElement.appendChild(item);
      }
    }
    return listElement;
  }

  function overlapsList(overlaps) {
    const listElement = element('ul', 'coverage-list');
    listElement.id = 'coverage-overlaps';
    for (const overlap of overlaps) {
      const logs = list(overlap.logs);
      const runs = list(overlap.runs_in_both);
      const item = element('li');
      item.appendChild(pathText(logs[0]));
      item.appendChild(document.createTextNode(' and '));
      item.appendChild(pathText(logs[1]));
      item.appendChild(document.createTextNode(' overlap from ' + formatStamp(overlap.from) + ' to ' + formatStamp(overlap.to) + ' (' + hoursText(overlap.hours) + ')'));
      if (runs.length) {
        const one = runs.length === 1;
        item.appendChild(element('span', 'bad', '; ' + (one ? 'run ' : 'runs ') + runs.join(', ') + (one ? ' is' : ' are') +
          ' in both logs: ' + (one ? 'its' : 'their') + ' use is counted twice; leave one of the two logs out'));
      }
      listElement.appendChild(item);
    }
    return listElement;
  }

  function renderCoverage(report) {
    const box = byId('coverage');
    const caption = byId('coverage-caption');
    const period = report.period || {};
    const cover = report.coverage;
    const start = kdkChartBase.parseTime(period.from);
    const last = kdkChartBase.parseTime(period.to);
    if (!cover && !period.note) {
      box.hidden = true;
      return;
    }
    caption.textContent = captionText(report);
    if (!cover || start === null || last === null) return;
    const span = { start, end: last + DAY };
    const stripBox = strip(report, span);
    stripBox.setAttribute('aria-label', caption.textContent);
    box.appendChild(stripBox);
    box.appendChild(axis(span));
    box.appendChild(legend());
    const logs = list(report.logs);
    const gaps = list(cover.gaps);
    const overlaps = list(cover.overlaps);
    const lists = element('div', 'coverage-lists');
    if (missingRunCount(logs)) {
      lists.appendChild(element('h3', '', 'Server runs in no log given'));
      lists.appendChild(runsMissingList(logs));
    }
    if (overlaps.length) {
      lists.appendChild(element('h3', '', 'Logs whose time overlaps'));
      lists.appendChild(overlapsList(overlaps));
    }
    if (gaps.length) lists.appendChild(gapsTable(gaps));
    box.appendChild(lists);
  }

  // --- The server runs table ------------------------------------------------

  // The time between the run before (or the logs before) and this run; a
  // run that starts before the time of the logs above it ends says by how
  // much it overlaps them (AFTER_LOG: 'previous' or 'earlier', the log whose
  // time ends last).
  function gapText(previousEnd, start, afterLog) {
    if (previousEnd === null || start === null) return DASH;
    if (start < previousEnd) {
      return 'overlaps ' + (afterLog ? (afterLog === 'previous' ? 'the previous log' : 'an earlier log') : 'the previous run') + ' by ' +
        hoursText((previousEnd - start) / HOUR);
    }
    const text = kdkChartBase.formatSpan(start - previousEnd);
    return afterLog ? text + ' after the previous log' : text;
  }

  function endText(session) {
    if (!session.closed) return 'no shutdown logged';
    if (!session.end) return 'shutdown logged without a time';
    if (session.end_from_record) return formatStamp(session.end) + ' (shutdown logged without a time; from its last record)';
    return formatStamp(session.end);
  }

  // A log's time ends with its last stamp or its last run's end, the later.
  function logEnd(log) {
    const ends = list(log.sessions).map((session) => kdkChartBase.parseTime(session.end)).concat([kdkChartBase.parseTime(log.last_stamp)]);
    const known = ends.filter((end) => end !== null);
    return known.length ? Math.max(...known) : null;
  }

  function renderSessionsTable(logs) {
    const body = byId('sessions-table').tBodies[0];
    let previousEnd = null;
    let logsEnd = null;
    let latestLog = -1;
    logs.forEach((log, index) => {
      let afterLog = null;
      if (logsEnd !== null) {
        previousEnd = logsEnd;
        afterLog = latestLog === index - 1 ? 'previous' : 'earlier';
      }
      for (const session of list(log.sessions)) {
        const start = kdkChartBase.parseTime(session.start);
        const row = element('tr');
        pathCell(row, log.path);
        const joined = isNumber(session.joined_sessions) ? session.joined_sessions : 1;
        addCell(row, formatCount(session.number) + (joined > 1 ? ' and ' + formatCount(joined - 1) + ' after it' : ''), 'num');
        addCell(row, formatCount(session.log_version), 'num');
        addCell(row, formatStamp(session.start) + (session.start_from_record ? ' (from its first record)' : ''));
        addCell(row, endText(session));
        addCell(row, gapText(previousEnd, start, afterLog));
        body.appendChild(row);
        afterLog = null;
        previousEnd = kdkChartBase.parseTime(session.end);
      }
      const end = logEnd(log);
      if (end !== null && (logsEnd === null || end >= logsEnd)) {
        logsEnd = end;
        latestLog = index;
      }
    });
  }

  return { periodText, periodRange, captionText, runProblemsText, renderCoverage, renderSessionsTable };
})();
