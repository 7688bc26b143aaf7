// What the checks read off an opened report page. Each function runs in the
// page (through page.evaluate) or drives it, and returns plain data.

export const PAGE_TITLE = 'Korvane licence usage report';

// Rows of a feature key: a pool of one key's row, or a key's row under a
// pool of several.
export function featureRowCount(page) {
  return page.evaluate(() => document.querySelectorAll('#features-table tbody tr[data-feature]').length);
}

export function waitForRows(page, count) {
  return page.waitForFunction((n) => document.querySelectorAll('#features-table tbody tr[data-feature]').length === n, count, {
    timeout: 30000,
  });
}

// The features table's rows in order: the pool each belongs to, its
// feature (null for the row of a pool of several keys), whether it is a
// key's row under such a pool, and the summary figures a row shows: a key
// row's, and those of a pool of one key in the columns behind "All columns".
export function tableRows(page) {
  return page.evaluate(() => {
    const headings = Array.from(document.querySelectorAll('#features-table thead th'), (th) => th.textContent);
    const summaryColumns = [
      ['Denied %', 'denied_percent'], ['Issued %', 'issued_percent'], ['Queued %', 'queued_percent'],
      ['Queue granted %', 'queue_granted_percent'], ['Shortest use (min)', 'duration_min_minutes'],
      ['Average use (min)', 'duration_avg_minutes'], ['Longest use (min)', 'duration_max_minutes'],
    ];
    return Array.from(document.querySelectorAll('#features-table tbody tr'), (row) => {
      const keyRow = row.classList.contains('pool-key');
      const summary = {};
      if (keyRow) {
        for (const figure of row.querySelectorAll('[data-summary]')) summary[figure.dataset.summary] = figure.querySelector('b').textContent;
      } else if (row.dataset.feature !== undefined) {
        for (const [title, field] of summaryColumns) {
          const cell = row.cells[headings.indexOf(title)];
          if (cell) summary[field] = cell.textContent;
        }
      }
      return {
        pool: row.dataset.pool === undefined ? null : Number(row.dataset.pool),
        feature: row.dataset.feature === undefined ? null : Number(row.dataset.feature),
        keyRow,
        key: keyRow ? row.cells[0].textContent : null,
        summary,
      };
    });
  });
}

// The texts the page shows for the report's log texts, in report order.
export function shownTexts(page) {
  return page.evaluate(() => {
    const cells = (selector, column) =>
      Array.from(document.querySelectorAll(selector), (row) => row.cells[column].textContent);
    const headings = Array.from(document.querySelectorAll('#features-table thead th'), (th) => th.textContent);
    const byFeature = Array.from(document.querySelectorAll('#features-table tbody tr[data-feature]')).sort(
      (a, b) => Number(a.dataset.feature) - Number(b.dataset.feature)
    );
    // A key under a pool of several keys shows the pool's name and version
    // on the pool's row.
    const poolRow = (row) =>
      row.classList.contains('pool-key') ? document.querySelector('#features-table tr.pool-of-keys[data-pool="' + row.dataset.pool + '"]') : row;
    const column = (title) => byFeature.map((row) => poolRow(row).cells[headings.indexOf(title)].textContent);
    const overview = {};
    const terms = document.querySelectorAll('#report-overview dt');
    for (const term of terms) overview[term.textContent] = term.nextElementSibling.textContent;
    return {
      logPaths: cells('#logs-table tbody tr', 0),
      skippedFiles: Array.from(document.querySelectorAll('#skipped-files li'), (item) => item.textContent),
      featureNames: column('Feature'),
      featureVersions: column('Version'),
      sectionKeys: Array.from(document.querySelectorAll('#feature-sections .feature-key'), (e) => e.textContent),
      findingLogs: cells('#findings-table tbody tr', 0),
      findingTexts: cells('#findings-table tbody tr', 3),
      sessionLogs: cells('#sessions-table tbody tr', 0),
      sessionStarts: cells('#sessions-table tbody tr', 3),
      sessionEnds: cells('#sessions-table tbody tr', 4),
      findingFileLines: cells('#findings-table tbody tr', 2),
      logsLeftOut: cells('#logs-table tbody tr', Array.from(document.querySelectorAll('#logs-table thead th'), (th) => th.textContent).indexOf('Record lines left out')),
      verdict: Array.from(document.querySelectorAll('#integrity-verdict > *'), (e) => ({
        text: e.textContent,
        red: e.classList.contains('bad'),
        href: e.getAttribute('href'),
      })),
      selectedFeatures: overview['Selected features'],
    };
  });
}

// What a payload that ran, or that became markup, would have left behind.
export function traces(page) {
  return page.evaluate(() => {
    const handlers = [];
    for (const node of document.querySelectorAll('*')) {
      for (const attribute of node.attributes) {
        if (/^on/i.test(attribute.name)) handlers.push(node.tagName + ' ' + attribute.name);
      }
    }
    return {
      title: document.title,
      pwned: typeof window.__pwned === 'undefined' ? null : String(window.__pwned),
      watch: window.__kdkWatch,
      scripts: document.scripts.length,
      foreign: Array.from(
        document.querySelectorAll('img, iframe, object, embed, svg, form, base, link, frame, video, audio, math'),
        (e) => e.tagName
      ),
      links: Array.from(document.querySelectorAll('[href], [src], [action], [formaction]'), (e) =>
        e.getAttribute('href') || e.getAttribute('src') || e.getAttribute('action') || e.getAttribute('formaction')
      ),
      handlers,
      cspMeta: (document.querySelector('meta[http-equiv="Content-Security-Policy"]') || {}).content || null,
    };
  });
}

// Clicks the heading button of column TITLE and returns the rows in their
// new order (as tableRows) and each heading's aria-sort.
export async function sortBy(page, title) {
  await page.locator('#features-table thead th button', { hasText: new RegExp('^' + title + '$') }).click();
  return {
    rows: await tableRows(page),
    sort: await page.evaluate(() => Array.from(document.querySelectorAll('#features-table thead th'), (th) => th.getAttribute('aria-sort'))),
  };
}

// Opens feature INDEX by clicking its table row and waits for its charts.
export async function openFeature(page, index) {
  await page.locator('#features-table tbody tr[data-feature="' + index + '"]').click();
  await page.waitForFunction(
    (i) => {
      const body = document.querySelector('#feature-' + i + ' .feature-body');
      return body && body.querySelectorAll('[data-chart]').length === 3;
    },
    index,
    { timeout: 15000 }
  );
}

// Per chart box inside SELECTOR: its kind, whether it holds only a note,
// how many canvas pixels are painted and how many in the usage line's blue.
export function chartPaint(page, selector) {
  return page.evaluate((scope) => {
    const root = document.querySelector(scope);
    if (!root) return [];
    return Array.from(root.querySelectorAll('[data-chart]'), (box) => {
      let painted = 0;
      let blue = 0;
      for (const canvas of box.querySelectorAll('canvas')) {
        if (!canvas.width || !canvas.height) continue;
        const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
        for (let i = 0; i < pixels.length; i += 4) {
          if (pixels[i + 3] === 0) continue;
          painted++;
          if (Math.abs(pixels[i] - 43) < 24 && Math.abs(pixels[i + 1] - 108) < 24 && Math.abs(pixels[i + 2] - 176) < 24) blue++;
        }
      }
      return {
        kind: box.dataset.chart,
        canvases: box.querySelectorAll('canvas').length,
        note: box.querySelector('.note') ? box.querySelector('.note').textContent : null,
        painted,
        blue,
      };
    });
  }, selector);
}

export function userCells(page, index) {
  return page.evaluate(
    (i) => Array.from(document.querySelectorAll('#feature-' + i + ' .users-table tbody tr'), (row) => row.cells[0].textContent),
    index
  );
}

export function firstChartTime(page) {
  return page.evaluate(() => {
    const mark = performance.getEntriesByName('kdk-first-chart')[0];
    return mark ? mark.startTime : null;
  });
}
