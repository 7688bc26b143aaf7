// Debian's headless Chromium driven by playwright-core (which never fetches
// a browser of its own), and a page opened with everything it does watched:
// console errors, page errors, every request, Content-Security-Policy
// violations, writes to document.title and window.__pwned.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';

export const CHROMIUM = process.env.KDK_CHROMIUM || '/usr/bin/chromium';

// Without the background-networking flags Chromium tries to reach its
// maker's services at every start.
const CHROMIUM_ARGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
];

// Runs in every document before its own scripts: records what a payload
// that ran would change, and every CSP violation, for the checks to read.
function watchPage() {
  window.__kdkWatch = { violations: [], titleWrites: [], pwnedWrites: [] };
  document.addEventListener('securitypolicyviolation', (event) => {
    window.__kdkWatch.violations.push(event.violatedDirective + ' ' + event.blockedURI);
  });
  const titleSetter = Object.getOwnPropertyDescriptor(Document.prototype, 'title').set;
  Object.defineProperty(document, 'title', {
    get: () => Object.getOwnPropertyDescriptor(Document.prototype, 'title').get.call(document),
    set: (value) => {
      window.__kdkWatch.titleWrites.push(String(value));
      titleSetter.call(document, value);
    },
  });
  let pwned;
  Object.defineProperty(window, '__pwned', {
    get: () => pwned,
    set: (value) => {
      window.__kdkWatch.pwnedWrites.push(String(value));
      pwned = value;
    },
  });
}

// A browser with a fresh profile; bypassCSP turns the page's policy off, to
// show that the page itself, not only its policy, keeps the payloads inert.
export async function launchBrowser({ bypassCSP = false } = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'kdk-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    args: CHROMIUM_ARGS,
    bypassCSP,
    viewport: { width: 1280, height: 900 },
  });
  await context.addInitScript(watchPage);
  // Nothing may leave the page; should it try, the attempt is recorded and
  // stopped here.
  await context.route(/^(?!file:)/, (route) => route.abort());
  return {
    context,
    async close() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// Opens PATH in a new tab and returns the tab with what it logged so far
// (the lists keep filling while the tab is used).
export async function openPage(browser, path) {
  const page = await browser.context.newPage();
  const seen = { consoleErrors: [], consoleWarnings: [], pageErrors: [], requests: [] };
  page.on('console', (message) => {
    if (message.type() === 'error') seen.consoleErrors.push(message.text());
    if (message.type() === 'warning') seen.consoleWarnings.push(message.text());
  });
  page.on('pageerror', (error) => seen.pageErrors.push(String(error)));
  page.on('request', (request) => seen.requests.push(request.url()));
  const url = pathToFileURL(path).href;
  await page.goto(url, { waitUntil: 'load' });
  return { page, seen, url };
}

// The page at 1280 and 1920 pixels and as printed (the print style at the
// width of an A4 page between its margins, with the charts redrawn as for
// printing): BASE.png, BASE-1920.png and BASE-print.png. Returns their
// paths; leaves the page on screen at 1280 pixels.
const SHOTS = [
  { suffix: '', width: 1280, media: 'screen' },
  { suffix: '-1920', width: 1920, media: 'screen' },
  { suffix: '-print', width: 720, media: 'print' },
];

export async function takeScreenshots(page, base, fullPage) {
  const paths = [];
  for (const shot of SHOTS) {
    await page.emulateMedia({ media: shot.media });
    await page.setViewportSize({ width: shot.width, height: 900 });
    await page.evaluate((print) => {
      window.dispatchEvent(new Event(print ? 'beforeprint' : 'afterprint'));
      window.scrollTo(0, 0);
    }, shot.media === 'print');
    // The page redraws its charts 150 ms after a resize.
    await page.waitForTimeout(300);
    paths.push(base + shot.suffix + '.png');
    await page.screenshot({ path: paths[paths.length - 1], fullPage });
  }
  await page.emulateMedia({ media: 'screen' });
  await page.setViewportSize({ width: 1280, height: 900 });
  return paths;
}
