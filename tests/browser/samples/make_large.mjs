// Writes a report JSON with many features, for the page's load-time and
// size checks: the first feature is in use every working hour of a year,
// the others on the working days of the last four weeks. The same arguments
// always give the same bytes.
//
//   node make_large.mjs OUT.json [FEATURES]
import { writeFileSync } from 'node:fs';

const HOUR = 3600 * 1000;
const DAY = 24 * HOUR;
const YEAR_START = Date.UTC(2019, 0, 1);
const YEAR_DAYS = 365;
const RECENT_DAYS = 28;

// A small fixed-seed generator (mulberry32): the file must not change
// between runs.
function randomSource(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const random = randomSource(20190101);
const pick = (n) => Math.floor(random() * n);

function stamp(ms) {
  return new Date(ms).toISOString().slice(0, 19);
}

function capacityOf(index) {
  if (index % 17 === 5) return 'infinite';
  if (index % 23 === 7) return null;
  return [2, 4, 8, 16, 32][index % 5];
}

function makeFeature(index, firstDay, users) {
  const capacity = capacityOf(index);
  const limit = typeof capacity === 'number' ? capacity : 12;
  // How busy the feature is: some never reach their capacity, some often do.
  const load = 0.3 + random() * 0.9;
  const name = 'feat' + String(index + 1).padStart(4, '0');
  const version = (1 + (index % 4)) + '.' + (index % 10);
  const hourly = [];
  const daily = [];
  let peak = 0;
  let peakAt = null;
  for (let day = firstDay; day < YEAR_DAYS; day++) {
    const dayStart = YEAR_START + day * DAY;
    const weekday = new Date(dayStart).getUTCDay();
    if (weekday === 0 || weekday === 6) continue;
    let dayPeak = 0;
    let hours = 0;
    for (let hour = 8; hour < 18; hour++) {
      const inUse = Math.min(limit, pick(Math.ceil(limit * load) + 1));
      if (!inUse) continue;
      hourly.push({ hour: stamp(dayStart + hour * HOUR).slice(0, 13), peak_in_use: inUse });
      hours += inUse * 0.7;
      dayPeak = Math.max(dayPeak, inUse);
      if (inUse > peak) [peak, peakAt] = [inUse, stamp(dayStart + hour * HOUR)];
    }
    const denials = dayPeak === limit && typeof capacity === 'number' ? pick(4) : 0;
    const issued = 5 + pick(30);
    daily.push({ date: stamp(dayStart).slice(0, 10), peak_in_use: dayPeak, licence_hours: Math.round(hours * 10) / 10, denials, issued, queued: pick(2) });
  }
  const sum = (key) => daily.reduce((total, day) => total + day[key], 0);
  const userCount = 3 + pick(13);
  const featureUsers = Array.from({ length: userCount }, (_, i) => {
    const user = {
      user: users[(index * 7 + i * 13) % users.length],
      licence_hours: Math.round(random() * 400) / 10,
      denials: pick(3),
      issued: 1 + pick(40),
    };
    // The longest hold a part of the hours, some over a day; no random
    // draw, so the other figures stay as they were.
    user.longest_hold_hours = Math.round(user.licence_hours * (i % 3 === 0 ? 10 : 3)) / 10;
    user.holds_over_24_hours = user.longest_hold_hours > 24 ? 1 + (i % 4) : 0;
    return user;
  });
  const issued = sum('issued');
  const denials = sum('denials');
  return {
    key: name + ' v' + version + ' 1 ' + (capacity === 'infinite' ? '-1' : capacity === null ? '-' : capacity),
    name,
    version,
    capacity,
    utilisation: typeof capacity === 'number' ? peak / capacity : null,
    summary: {
      denied_percent: Math.round((1000 * denials) / (issued + denials)) / 10,
      issued_percent: Math.round((1000 * issued) / (issued + denials)) / 10,
      tokens_issued: issued,
      queued_percent: 0,
      queue_granted_percent: 0,
      duration_min_minutes: 1,
      duration_avg_minutes: 20 + pick(100),
      duration_max_minutes: 300 + pick(300),
      capacity_issued: capacity,
    },
    peak_in_use: peak,
    peak_at: peakAt,
    licence_hours: Math.round(sum('licence_hours') * 10) / 10,
    denials,
    issued,
    queued: sum('queued'),
    daily,
    hourly_peak: hourly,
    users: featureUsers,
  };
}

function makeReport(featureCount) {
  const users = Array.from({ length: 160 }, (_, i) => 'user' + String(i).padStart(3, '0'));
  const features = Array.from({ length: featureCount }, (_, i) => makeFeature(i, i === 0 ? 0 : YEAR_DAYS - RECENT_DAYS, users));
  const sessions = [];
  for (let week = 0; week < 52; week++) {
    const start = YEAR_START + week * 7 * DAY + 7 * HOUR;
    sessions.push({ number: week + 1, log_version: 2, start: stamp(start), end: week === 51 ? null : stamp(start + 4 * DAY + 12 * HOUR) });
  }
  const half = 26;
  const log = (path, part, findings) => ({
    path,
    size: 512 * 1024 * 1024,
    first_stamp: part[0].start,
    last_stamp: part[part.length - 1].end || stamp(YEAR_START + YEAR_DAYS * DAY - HOUR),
    records: 4000000,
    records_without_time: 0,
    incomplete_last_line: false,
    sessions: part,
    findings,
  });
  return {
    tool: 'kdk-report',
    version: '1.0.0',
    selection: { features: null, from: null, to: null },
    period: { from: '2019-01-01', to: '2019-12-31' },
    logs: [
      log('/var/log/kdk/usage-2019a.log', sessions.slice(0, half), []),
      log('/var/log/kdk/usage-2019b.log', sessions.slice(half), [{ line: 1234567, text: 'Checksum mismatch: line altered.' }]),
    ],
    features,
  };
}

const [out, count = '1000'] = process.argv.slice(2);
if (!out) {
  console.error('usage: node make_large.mjs OUT.json [FEATURES]');
  process.exit(2);
}
writeFileSync(out, JSON.stringify(makeReport(Number(count))));
