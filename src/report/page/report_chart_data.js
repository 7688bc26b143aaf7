// A feature's use over time as the charts draw it. The page carries it as
// dense arrays (report/page_data.h): hourly peaks and denials per day from a
// start, and for a long report a coarse part before them: the highest peak
// and the denials per bucket of days, up to the window that goes in hour by
// hour. A missing hour or day is 0. From them: the usage chart's series,
// the days with denials, the denials per day or bucket and the heat map's
// day x hour grid.
const kdkChartData = (function () {
  'use strict';

  const { HOUR, DAY, parseTime, formatTime } = kdkChartBase;
  // Longest span filled in hour by hour or day by day; a report spans a year
  // or so, and a broken time must not make the page allocate without end.
  const MAX_HOURS = 24 * 366 * 5;
  const MAX_DAYS = 366 * 10;

  function numbers(value) {
    return Array.isArray(value) ? value.map((n) => (isCount(n) ? n : 0)) : [];
  }

  function isCount(value) {
    return typeof value === 'number' && Number.isFinite(value) && value > 0;
  }

  const timelines = new WeakMap();

  function timelineOf(feature) {
    if (timelines.has(feature)) return timelines.get(feature);
    const t = feature.timeline && typeof feature.timeline === 'object' ? feature.timeline : {};
    const timeline = {
      coarse: null,
      hoursFrom: parseTime(t.hours_from),
      hourlyPeaks: numbers(t.hourly_peaks),
      daysFrom: parseTime(t.days_from),
      dailyDenials: numbers(t.daily_denials),
    };
    if (timeline.hoursFrom === null) timeline.hourlyPeaks = [];
    if (timeline.daysFrom === null) timeline.dailyDenials = [];
    const bucketDays = Number(t.bucket_days);
    const bucketsFrom = parseTime(t.buckets_from);
    const windowFrom = parseTime(t.window_from);
    if (t.lossless === false && Number.isInteger(bucketDays) && bucketDays > 0 && bucketsFrom !== null && windowFrom !== null) {
      timeline.coarse = {
        days: bucketDays,
        length: bucketDays * DAY,
        from: bucketsFrom,
        to: windowFrom,
        peaks: numbers(t.bucket_peaks),
        denials: numbers(t.bucket_denials),
      };
    }
    timelines.set(feature, timeline);
    return timeline;
  }

  function hasDenials(feature) {
    const timeline = timelineOf(feature);
    return (
      Number(feature.denials) > 0 ||
      timeline.dailyDenials.some((n) => n > 0) ||
      (timeline.coarse !== null && timeline.coarse.denials.some((n) => n > 0))
    );
  }

  function bucketName(days) {
    if (days === 1) return 'day';
    if (days === 7) return 'week';
    return days + ' days';
  }

  // What a feature's charts show coarser than the hour and the day, or null
  // when they show every hour.
  function resolutionNotes(feature) {
    const coarse = timelineOf(feature).coarse;
    if (!coarse) return null;
    const per = bucketName(coarse.days);
    const since = formatTime(coarse.to, 'date');
    return {
      usage: 'Highest peak per ' + per + ' before ' + since + ', hourly peaks from then on.',
      heatmap: 'Hour by hour from ' + since + '; earlier use is shown per ' + per + ' above.',
      denialsTitle: 'Denials per ' + per,
    };
  }

  // The hourly peaks as [hour, peak] pairs, hours without use left out.
  function hourlyPoints(timeline) {
    const points = [];
    timeline.hourlyPeaks.forEach((peak, i) => {
      if (peak > 0) points.push([timeline.hoursFrom + i * HOUR, peak]);
    });
    return points;
  }

  // Hour-by-hour peaks over the report's span (and any listed hour outside
  // it), one hour more at the end so the last hour's step shows; an hour
  // missing from the list had nothing in use. With a coarse part, its
  // buckets come first and the hours of the window after them.
  function hourlySeries(feature, span) {
    const timeline = timelineOf(feature);
    if (timeline.coarse) return coarseSeries(timeline, span);
    const points = hourlyPoints(timeline);
    if (!points.length) return null;
    const first = Math.min(points[0][0], span.from === null ? Infinity : span.from);
    const last = Math.max(points[points.length - 1][0], span.to === null ? -Infinity : span.to - HOUR);
    const count = (last - first) / HOUR + 2;
    if (!Number.isInteger(count) || count > MAX_HOURS) {
      return { xs: points.map((p) => p[0]), ys: points.map((p) => p[1]) };
    }
    const xs = new Array(count);
    const ys = new Array(count).fill(0);
    for (let i = 0; i < count; i++) xs[i] = first + i * HOUR;
    for (const [hour, peak] of points) {
      const i = (hour - first) / HOUR;
      ys[i] = Math.max(ys[i], peak);
    }
    return { xs, ys };
  }

  function coarseSeries(timeline, span) {
    const coarse = timeline.coarse;
    if (!timeline.hourlyPeaks.length && !coarse.peaks.some((peak) => peak > 0)) return null;
    const xs = [];
    const ys = [];
    coarse.peaks.forEach((peak, i) => {
      const start = coarse.from + i * coarse.length;
      if (start < coarse.to) {
        xs.push(start);
        ys.push(peak);
      }
    });
    let end = coarse.to;
    if (!timeline.hourlyPeaks.length || timeline.hoursFrom > coarse.to) {
      xs.push(coarse.to);
      ys.push(0);
    }
    timeline.hourlyPeaks.forEach((peak, i) => {
      xs.push(timeline.hoursFrom + i * HOUR);
      ys.push(peak);
      end = timeline.hoursFrom + (i + 1) * HOUR;
    });
    if (end > xs[xs.length - 1]) {
      xs.push(end);
      ys.push(0);
    }
    if (span.to !== null && span.to > end) {
      xs.push(span.to);
      ys.push(0);
    }
    return { xs, ys };
  }

  // [from, to) of the feature's days (or buckets of days) with denials.
  function denialDays(feature) {
    const timeline = timelineOf(feature);
    const days = [];
    const coarse = timeline.coarse;
    if (coarse) {
      coarse.denials.forEach((count, i) => {
        const from = coarse.from + i * coarse.length;
        if (count > 0) days.push([from, Math.min(from + coarse.length, coarse.to)]);
      });
    }
    timeline.dailyDenials.forEach((count, i) => {
      const from = timeline.daysFrom + i * DAY;
      if (count > 0) days.push([from, from + DAY]);
    });
    return days;
  }

  // Denials of every day of the report's span and any day listed outside it;
  // with a coarse part, denials per bucket over the whole span instead.
  function dailyDenials(feature, span) {
    const timeline = timelineOf(feature);
    if (timeline.coarse) return bucketDenials(timeline);
    const byDay = new Map();
    timeline.dailyDenials.forEach((count, i) => byDay.set(timeline.daysFrom + i * DAY, count));
    if (span.from !== null && span.to !== null && span.to - span.from <= MAX_DAYS * DAY) {
      for (let day = span.from; day < span.to; day += DAY) byDay.set(day, byDay.get(day) || 0);
    }
    const starts = [...byDay.keys()].sort((a, b) => a - b);
    const first = starts[0];
    const count = (starts[starts.length - 1] - first) / DAY + 1;
    const xs = [];
    const ys = [];
    if (!Number.isInteger(count) || count > MAX_DAYS) {
      for (const start of starts) {
        xs.push(start + DAY / 2);
        ys.push(byDay.get(start));
      }
    } else {
      for (let i = 0; i < count; i++) {
        const start = first + i * DAY;
        xs.push(start + DAY / 2);
        ys.push(byDay.get(start) || 0);
      }
    }
    return { xs, ys, from: first, to: starts[starts.length - 1] + DAY };
  }

  function bucketDenials(timeline) {
    const coarse = timeline.coarse;
    const counts = coarse.denials.slice();
    timeline.dailyDenials.forEach((count, i) => {
      const bucket = Math.floor((timeline.daysFrom + i * DAY - coarse.from) / coarse.length);
      if (bucket >= 0 && bucket < MAX_DAYS) {
        while (counts.length <= bucket) counts.push(0);
        counts[bucket] += count;
      }
    });
    const xs = counts.map((_, i) => coarse.from + i * coarse.length + coarse.length / 2);
    return { xs, ys: counts, from: coarse.from, to: coarse.from + counts.length * coarse.length };
  }

  // Peak in use per day and hour of day over the report's span (and any
  // listed hour outside it), from the hourly peaks; with a coarse part, from
  // the window's first day on.
  function hourGrid(feature, span) {
    const timeline = timelineOf(feature);
    const points = hourlyPoints(timeline);
    if (!points.length) return null;
    const from = timeline.coarse ? timeline.coarse.to : span.from;
    const first = Math.min(points[0][0], from === null ? Infinity : from);
    const last = Math.max(points[points.length - 1][0], span.to === null ? -Infinity : span.to - HOUR);
    const firstDay = Math.floor(first / DAY) * DAY;
    const dayCount = Math.floor(last / DAY) - firstDay / DAY + 1;
    if (dayCount > MAX_DAYS) return null;
    const values = new Float64Array(dayCount * 24);
    let max = 0;
    for (const [hour, peak] of points) {
      const index = (hour - firstDay) / HOUR;
      values[index] = Math.max(values[index], peak);
      max = Math.max(max, peak);
    }
    return { firstDay, dayCount, values, max };
  }

  return { MAX_DAYS, timelineOf, hasDenials, resolutionNotes, hourlySeries, denialDays, dailyDenials, hourGrid };
})();
