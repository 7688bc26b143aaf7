// What the page's data must hold, measured against PAGE.json (the --json
// report of the same logs): the heading and every feature's totals as they
// are, the users the page shows picked from the JSON's, and each feature's
// timeline: every hourly peak and every day's denials where the page
// carries them without loss; else the hours and days of its window as they
// are and, per bucket before it, the highest hourly peak and the sum of the
// denials. Each function returns a list of differences, empty when none.

export const HEADING_FIELDS = ['tool', 'version', 'selection', 'period', 'coverage', 'skipped'];
// What the page lists of each log at most (see kPageLogLists).
const PAGE_SESSIONS = 500;
const PAGE_FINDINGS = 1000;
export const TOTAL_FIELDS = [
  'key',
  'name',
  'version',
  'capacity',
  'utilisation',
  'summary',
  'peak_in_use',
  'peak_at',
  'licence_hours',
  'denials',
  'issued',
  'queued',
];
const TOP_USERS = 10;
const HOUR = 3600;
const DAY = 86400;

function same(a, b) {
  return JSON.stringify(a) === JSON.stringify(b);
}

// Object keys in one order, so that same() compares contents only.
function sorted(value) {
  if (Array.isArray(value)) return value.map(sorted);
  if (value === null || typeof value !== 'object') return value;
  return Object.fromEntries(
    Object.keys(value)
      .sort()
      .map((key) => [key, sorted(value[key])])
  );
}

function fieldDifferences(where, page, json, fields) {
  const differences = [];
  for (const field of fields) {
    if (!same(sorted(page[field]), sorted(json[field]))) {
      differences.push(where + field + ': ' + JSON.stringify(page[field]).slice(0, 120) + ' vs ' + JSON.stringify(json[field]).slice(0, 120));
    }
  }
  return differences;
}

// A log's sessions as the page lists them: all of them, or (with
// session_count) at most PAGE_SESSIONS entries, each the JSON's sessions
// from its number on, joined_sessions of them, ending as the last one ends.
function sessionDifferences(where, page, json) {
  const pageSessions = page.sessions || [];
  const jsonSessions = json.sessions || [];
  if (page.session_count === undefined) {
    return same(sorted(pageSessions), sorted(jsonSessions)) ? [] : [where + 'sessions differ'];
  }
  const differences = [];
  if (page.session_count !== jsonSessions.length) differences.push(where + 'session_count ' + page.session_count + ' vs ' + jsonSessions.length);
  if (pageSessions.length > PAGE_SESSIONS) differences.push(where + pageSessions.length + ' session entries');
  let next = 0;
  for (const entry of pageSessions) {
    const joined = entry.joined_sessions === undefined ? 1 : entry.joined_sessions;
    const first = jsonSessions[next];
    const last = jsonSessions[next + joined - 1];
    if (!first || !last || entry.number !== first.number || entry.log_version !== first.log_version || entry.start !== first.start || entry.end !== last.end || entry.closed !== last.closed) {
      differences.push(where + 'session entry from ' + next + ': ' + JSON.stringify(entry));
      break;
    }
    next += joined;
  }
  if (next !== jsonSessions.length) differences.push(where + 'entries cover ' + next + ' of ' + jsonSessions.length + ' sessions');
  return differences;
}

function findingDifferences(where, page, json) {
  const pageFindings = page.findings || [];
  const jsonFindings = json.findings || [];
  const count = page.finding_count === undefined ? pageFindings.length : page.finding_count;
  const differences = [];
  if (count !== jsonFindings.length) differences.push(where + 'finding count ' + count + ' vs ' + jsonFindings.length);
  if (pageFindings.length > PAGE_FINDINGS) differences.push(where + pageFindings.length + ' findings listed');
  if (!same(sorted(pageFindings), sorted(jsonFindings.slice(0, pageFindings.length)))) differences.push(where + 'findings differ');
  return differences;
}

// The heading as it is, each log's sessions and findings as the page lists them.
export function headingDifferences(page, json) {
  const differences = fieldDifferences('', page, json, HEADING_FIELDS);
  const pageLogs = page.logs || [];
  const jsonLogs = json.logs || [];
  if (pageLogs.length !== jsonLogs.length) return differences.concat(['logs: ' + pageLogs.length + ' vs ' + jsonLogs.length]);
  pageLogs.forEach((log, i) => {
    const where = 'log ' + i + ' ';
    const strip = ({ sessions, findings, session_count, finding_count, ...rest }) => rest;
    if (!same(sorted(strip(log)), sorted(strip(jsonLogs[i])))) differences.push(where + 'fields differ');
    differences.push(...sessionDifferences(where, log, jsonLogs[i]), ...findingDifferences(where, log, jsonLogs[i]));
  });
  return differences;
}

// The JSON's feature for each of the page's features. Past what the page
// carries in full it leaves features out ("features_left_out"): the others
// are found by key.
function sourceFeatures(page, json) {
  const jsonFeatures = json.features || [];
  if (!page.features_left_out) return jsonFeatures;
  const byKey = new Map(jsonFeatures.map((feature) => [feature.key, feature]));
  return (page.features || []).map((feature) => byKey.get(feature.key) || {});
}

export function totalsDifferences(page, json) {
  const pageFeatures = page.features || [];
  const jsonFeatures = json.features || [];
  const leftOut = page.features_left_out || 0;
  if (pageFeatures.length + leftOut !== jsonFeatures.length) {
    return ['features: ' + pageFeatures.length + ' + ' + leftOut + ' left out vs ' + jsonFeatures.length];
  }
  const sources = sourceFeatures(page, json);
  return pageFeatures.flatMap((feature, i) => fieldDifferences('feature ' + i + ' ', feature, sources[i], TOTAL_FIELDS));
}

function figure(user, key) {
  return user && typeof user[key] === 'number' && Number.isFinite(user[key]) ? user[key] : 0;
}

// The JSON's users the page shows, in the JSON's order: the top ten by
// licence hours and by denials, as the page ranks them.
export function shownUsers(users) {
  const list = Array.isArray(users) ? users : [];
  const places = new Set();
  for (const key of ['licence_hours', 'denials']) {
    list
      .map((user, place) => ({ user, place }))
      .filter(({ user }) => figure(user, key) > 0)
      .sort((a, b) => figure(b.user, key) - figure(a.user, key))
      .slice(0, TOP_USERS)
      .forEach(({ place }) => places.add(place));
  }
  return list.filter((_, place) => places.has(place));
}

export function usersDifferences(page, json) {
  const sources = sourceFeatures(page, json);
  return (page.features || []).flatMap((feature, i) => {
    const expected = shownUsers((sources[i] || {}).users);
    return same(sorted(feature.users), sorted(expected)) ? [] : ['feature ' + i + ' users'];
  });
}

function parseTime(text) {
  if (typeof text !== 'string') return null;
  const m = /^(\d{4})-(\d{2})-(\d{2})(?:T(\d{2}))?$/.exec(text);
  return m ? Date.UTC(+m[1], +m[2] - 1, +m[3], +(m[4] || 0)) / 1000 : null;
}

// time -> value of a dense array from FROM in steps of STEP, zeros left out.
function denseMap(from, values, step) {
  const map = new Map();
  if (parseTime(from) === null) return map;
  (values || []).forEach((value, i) => {
    if (value !== 0) map.set(parseTime(from) + i * step, value);
  });
  return map;
}

// time -> value of the JSON's list, entries of one time put together as
// the page did; zeros left out.
function listMap(list, timeKey, valueKey, combine) {
  const map = new Map();
  for (const entry of Array.isArray(list) ? list : []) {
    const time = parseTime(entry && entry[timeKey]);
    const value = figure(entry, valueKey);
    if (time === null || value === 0) continue;
    map.set(time, map.has(time) ? combine(map.get(time), value) : value);
  }
  return map;
}

function mapDifferences(where, page, json) {
  const differences = [];
  for (const time of new Set([...page.keys(), ...json.keys()])) {
    if (page.get(time) !== json.get(time)) {
      differences.push(where + ' at ' + new Date(time * 1000).toISOString().slice(0, 13) + ': ' + page.get(time) + ' vs ' + json.get(time));
      if (differences.length > 3) break;
    }
  }
  return differences;
}

function only(map, keep) {
  return new Map([...map].filter(([time]) => keep(time)));
}

export function timelineDifferences(page, json) {
  const differences = [];
  let lossless = 0;
  const sources = sourceFeatures(page, json);
  (page.features || []).forEach((feature, i) => {
    const t = feature.timeline || {};
    const source = sources[i] || {};
    const hours = listMap(source.hourly_peak, 'hour', 'peak_in_use', Math.max);
    const denials = listMap(source.daily, 'date', 'denials', (a, b) => a + b);
    const pageHours = denseMap(t.hours_from, t.hourly_peaks, HOUR);
    const pageDenials = denseMap(t.days_from, t.daily_denials, DAY);
    const where = 'feature ' + i + ' ';
    if (t.lossless === true) {
      lossless++;
      differences.push(...mapDifferences(where + 'hourly peak', pageHours, hours));
      differences.push(...mapDifferences(where + 'denials', pageDenials, denials));
      return;
    }
    const windowFrom = parseTime(t.window_from);
    const bucketsFrom = parseTime(t.buckets_from);
    const length = Number(t.bucket_days) * DAY;
    if (t.lossless !== false || windowFrom === null || bucketsFrom === null || !(length > 0)) {
      differences.push(where + 'has no timeline');
      return;
    }
    differences.push(...mapDifferences(where + 'hourly peak', pageHours, only(hours, (time) => time >= windowFrom)));
    differences.push(...mapDifferences(where + 'denials', pageDenials, only(denials, (time) => time >= windowFrom)));
    const bucketOf = (time) => bucketsFrom + Math.floor((time - bucketsFrom) / length) * length;
    const bucketPeaks = new Map();
    for (const [time, peak] of only(hours, (time) => time < windowFrom)) {
      bucketPeaks.set(bucketOf(time), Math.max(bucketPeaks.get(bucketOf(time)) || 0, peak));
    }
    const bucketDenials = new Map();
    for (const [time, count] of only(denials, (time) => time < windowFrom)) {
      bucketDenials.set(bucketOf(time), (bucketDenials.get(bucketOf(time)) || 0) + count);
    }
    differences.push(...mapDifferences(where + 'bucket peak', denseMap(t.buckets_from, t.bucket_peaks, length), bucketPeaks));
    differences.push(...mapDifferences(where + 'bucket denials', denseMap(t.buckets_from, t.bucket_denials, length), bucketDenials));
  });
  return { differences, lossless };
}

// Whether the page draws a feature's use and its denials.
export function hasUse(feature) {
  const t = feature.timeline || {};
  return (t.hourly_peaks || []).length > 0 || (t.bucket_peaks || []).some((peak) => peak > 0);
}

export function hasDenials(feature) {
  const t = feature.timeline || {};
  const some = (values) => (values || []).some((value) => value > 0);
  return feature.denials > 0 || some(t.daily_denials) || some(t.bucket_denials);
}

// The features table's pools as the page reads its data: "table_pools", or
// (a page written from a sample report, which has none) each feature a pool
// of its own. Each: its keys' places in the page's features and the figures
// its row shows (its key's for a pool of one key).
export function tablePools(page) {
  const features = page.features || [];
  const given = Array.isArray(page.table_pools) && page.table_pools.length ? page.table_pools : null;
  if (!given) return features.map((feature, index) => ({ keys: [index], figures: feature }));
  return given.map((pool) => {
    if (pool.keys.length === 1) return { keys: pool.keys, figures: features[pool.keys[0]] };
    const first = features[pool.keys[0]] || {};
    return { keys: pool.keys, figures: { ...pool, name: first.name, version: first.version } };
  });
}

// What a pool row of several keys shows, named as in the JSON's pools.
const POOL_ROW_FIELDS = ['capacity', 'peak_in_use', 'peak_at', 'licence_hours', 'average_in_use', 'hours_at_capacity', 'denials_at_capacity', 'denials', 'issued', 'queued'];

// The page's table_pools against the JSON's pools: each pool whole (its
// keys those of the JSON's pool of that name and version, in its order), every
// feature the page carries in one pool, every pool there when no feature is
// left out, and a pool of several keys with the JSON pool's figures.
export function poolDifferences(page, json) {
  // A page written from a sample report without pools has none either.
  if (!Array.isArray(page.table_pools)) return Array.isArray(json.pools) ? ['no table_pools'] : [];
  const features = page.features || [];
  const jsonPools = new Map((json.pools || []).map((pool) => [pool.name + '\u0000' + pool.version, pool]));
  const differences = [];
  const seen = new Set();
  page.table_pools.forEach((pool, i) => {
    const where = 'pool ' + i + ' ';
    const keys = (pool.keys || []).map((place) => (features[place] || {}).key);
    (pool.keys || []).forEach((place) => seen.add(place));
    const first = features[(pool.keys || [])[0]] || {};
    const twin = jsonPools.get(first.name + '\u0000' + first.version);
    if (!twin) {
      differences.push(where + 'not in the JSON');
      return;
    }
    if (!same(keys, twin.keys)) differences.push(where + 'keys ' + JSON.stringify(keys).slice(0, 120) + ' vs ' + JSON.stringify(twin.keys).slice(0, 120));
    if (keys.length < 2) return;
    differences.push(...fieldDifferences(where, pool, twin, POOL_ROW_FIELDS));
    if (!pool.licences_for_use || !twin.licences_for_use || pool.licences_for_use.p95 !== twin.licences_for_use.p95) {
      differences.push(where + 'licences_for_use.p95');
    }
  });
  if (seen.size !== features.length) differences.push(seen.size + ' features in pools of ' + features.length);
  if (!page.features_left_out && page.table_pools.length !== (json.pools || []).length) {
    differences.push(page.table_pools.length + ' pools vs ' + (json.pools || []).length);
  }
  return differences;
}
