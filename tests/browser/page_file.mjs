// Reads an HTML report page as bytes, the way an attacker's log would reach
// it, and takes out its parts: the JSON data block as written, the one
// inline script and style, and the Content-Security-Policy. Checks on these
// need no browser.
import { createHash } from 'node:crypto';
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

// The converter documented beside the JSON's schema: a report's "days" and
// "hours" stretches back into one object per day and per hour of use, the
// form the checks compare with the page ("daily", "hourly_peak"). A sample
// written in that form already passes through unchanged.
const ROWS_CONVERTER = fileURLToPath(new URL('../../docs/report_json_rows.py', import.meta.url));

function reportWithRows(path) {
  return JSON.parse(execFileSync('python3', [ROWS_CONVERTER, path], { encoding: 'utf8', maxBuffer: 1 << 30 }));
}

const DATA_OPEN = '<script type="application/json" id="report-data">';

// The text between OPEN and the first CLOSE after it, or null.
function between(text, open, close, from = 0) {
  const start = text.indexOf(open, from);
  if (start < 0) return null;
  const end = text.indexOf(close, start + open.length);
  if (end < 0) return null;
  return { text: text.slice(start + open.length, end), end: end + close.length };
}

// A browser reads CR LF and lone CR as LF before anything else, and hashes
// what it read: the hashes are taken over the text after the same step.
export function asBrowserReads(text) {
  return text.replace(/\r\n?/g, '\n');
}

export function cspSource(text) {
  return "'sha256-" + createHash('sha256').update(text, 'utf8').digest('base64') + "'";
}

export function readPageFile(path) {
  const bytes = readFileSync(path);
  // Invalid bytes read as U+FFFD, as in the browser.
  const html = new TextDecoder('utf-8').decode(bytes);
  const data = between(html, DATA_OPEN, '</script>');
  const script = data ? between(html, '<script>', '</script>', data.end) : null;
  const style = between(html, '<style>', '</style>');
  const csp = between(html, '<meta http-equiv="Content-Security-Policy" content="', '">');
  let report = null;
  let parseError = null;
  try {
    report = data ? JSON.parse(data.text) : null;
  } catch (error) {
    parseError = error.message;
  }
  const siblingPath = path.replace(/\.html?$/i, '.json');
  const sibling = siblingPath !== path && existsSync(siblingPath) ? reportWithRows(siblingPath) : null;
  return {
    path,
    size: bytes.length,
    bytes,
    dataText: data && data.text,
    report,
    parseError,
    scriptText: script && asBrowserReads(script.text),
    styleText: style && asBrowserReads(style.text),
    csp: csp && csp.text,
    sibling,
    siblingPath,
  };
}

// The characters that must never stand raw in the data block.
export const RAW_IN_DATA = [
  ['<', /</],
  ['>', />/],
  ['&', /&/],
  ['U+2028', /\u2028/],
  ['U+2029', /\u2029/],
];
