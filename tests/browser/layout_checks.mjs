// The page's layout at 1280 and 1920 pixels (no horizontal scroll, the
// tables using a wide window, no chart label past its canvas's edge), the
// page printed (every open section built and every chart drawn at the
// paper's width, through the print media and through a PDF on A4 and
// Letter), and what-if N telling what is no whole number apart. Each
// function takes the run's CHECK(label, passed, detail).

// Every chart label a canvas noted (data-labels: [left, right] in CSS
// pixels) outside [0, its width], and every uPlot chart wider than its box.
function labelsOutside(page) {
  return page.evaluate(() => {
    const outside = [];
    for (const canvas of document.querySelectorAll('canvas[data-labels]')) {
      if (!canvas.isConnected || canvas.offsetParent === null) continue;
      const width = parseFloat(canvas.style.width) || canvas.width;
      for (const [left, right] of JSON.parse(canvas.dataset.labels)) {
        if (left < -0.5 || right > width + 0.5) outside.push((canvas.closest('[id]') || {}).id + ': [' + left + ', ' + right + '] of ' + width);
      }
    }
    for (const plot of document.querySelectorAll('.chart-box .uplot')) {
      const box = plot.closest('.chart-box');
      if (box.offsetParent !== null && plot.offsetWidth > box.clientWidth + 1) outside.push('uPlot ' + plot.offsetWidth + ' in ' + box.clientWidth);
    }
    return outside;
  });
}

async function atWidth(page, width) {
  await page.setViewportSize({ width, height: 900 });
  // The page redraws its charts 150 ms after a resize.
  await page.waitForTimeout(350);
}

export async function checkLayout(check, name, page) {
  for (const width of [1280, 1920]) {
    await atWidth(page, width);
    const fit = await page.evaluate(() => ({
      scroll: document.documentElement.scrollWidth - window.innerWidth,
      tables: Array.from(document.querySelectorAll('.table-scroll'), (box) => box.scrollWidth - box.clientWidth).filter((over) => over > 0).length,
      content: document.getElementById('features-table').getBoundingClientRect().width,
    }));
    check(name + ' at ' + width + ' px: no horizontal scroll, no table wider than its place', fit.scroll <= 0 && fit.tables === 0, JSON.stringify(fit));
    if (width > 1300) check(name + ' at ' + width + ' px: the tables use the width', fit.content > 1500, JSON.stringify(fit));
    const outside = await labelsOutside(page);
    check(name + ' at ' + width + ' px: every chart label inside its canvas', outside.length === 0, outside.slice(0, 5).join(' | '));
  }
  await atWidth(page, 1280);
}

// Installs in the page what printing finds: open sections (feature or
// pool) without their charts, chart boxes without a drawn canvas or a
// note, and charts wider than the paper; window.__kdkPrintState() tells it
// now, and every beforeprint (after the page's own listener, which came
// first) adds it to window.__kdkPrinted.
function watchPrinting() {
  window.__kdkPrintState = () => {
    const unbuilt = [];
    const undrawn = [];
    const wide = [];
    for (const details of document.querySelectorAll('details.feature[open], details.pool-sizing[open]')) {
      if (!details.querySelector('.chart-box')) unbuilt.push(details.id);
    }
    for (const box of document.querySelectorAll('.chart-box')) {
      if (box.offsetParent === null || box.querySelector('.note')) continue;
      const canvases = Array.from(box.querySelectorAll('canvas')).filter((canvas) => canvas.width > 0);
      if (!canvases.length) undrawn.push((box.closest('[id]') || {}).id + ' ' + (box.dataset.chart || 'curve'));
      for (const canvas of canvases) {
        const width = parseFloat(canvas.style.width) || canvas.width;
        if (width > 720) wide.push((box.closest('[id]') || {}).id + ' ' + width);
      }
    }
    return { unbuilt, undrawn, wide };
  };
  window.__kdkPrinted = [];
  window.addEventListener('beforeprint', () => window.__kdkPrinted.push(window.__kdkPrintState()));
}

// A section opened but never scrolled to: printing must build it.
function openAClosedSection() {
  const closed = document.querySelector('details.feature:not([open])');
  if (closed) closed.open = true;
}

const faults = (state) => state === null || state.unbuilt.length + state.undrawn.length + state.wide.length > 0;

export async function checkPrint(check, name, page) {
  await page.evaluate(watchPrinting);
  await page.evaluate(openAClosedSection);
  await page.emulateMedia({ media: 'print' });
  await page.setViewportSize({ width: 720, height: 900 });
  await page.waitForTimeout(300);
  const emulated = await page.evaluate(() => window.__kdkPrintState());
  check(name + ' in print media: every open section built, every chart drawn to the paper\'s width', !faults(emulated), JSON.stringify(emulated).slice(0, 400));
  // Paper cuts off what is wider than it: every table fits 720 pixels.
  const wider = await page.evaluate(() => Array.from(document.querySelectorAll('table'))
    .filter((table) => table.getBoundingClientRect().width > 0 && table.getBoundingClientRect().right > 721)
    .map((table) => (table.id || table.className) + ' ' + Math.round(table.getBoundingClientRect().width)));
  check(name + ' in print media: every table fits the paper\'s width', wider.length === 0, wider.join(', '));
  await page.emulateMedia({ media: 'screen' });
  await atWidth(page, 1280);
  for (const format of ['A4', 'Letter']) {
    await page.evaluate(openAClosedSection);
    const pdf = await page.pdf({ format });
    const pages = (pdf.toString('latin1').match(/\/Type\s*\/Page[^s]/g) || []).length;
    const printed = await page.evaluate(() => window.__kdkPrinted.pop() || null);
    check(name + ' printed on ' + format + ' (' + pages + ' pages): every open section built and every chart drawn before printing',
      pages > 0 && !faults(printed), JSON.stringify(printed).slice(0, 400));
  }
  await page.waitForTimeout(300);
}

// What if N: a whole number gives the figures; an empty, negative, broken
// or non-number N says what to enter instead.
const WHAT_IF_CASES = [
  ['', false],
  ['-3', false],
  ['2.5', false],
  ['four', false],
  ['1e3', false],
  [' 7 ', true],
  ['0', true],
  ['12', true],
];

export async function checkWhatIfInput(check, name, page, sectionSelector) {
  const input = page.locator(sectionSelector + ' .what-if input').first();
  if (!(await input.count())) return;
  const wrong = [];
  for (const [typed, whole] of WHAT_IF_CASES) {
    await input.fill(typed);
    const shown = await page.$eval(sectionSelector + ' .what-if', (form) => ({
      figures: !form.querySelector('.what-if-result').hidden,
      problem: form.querySelector('.what-if-problem').hidden ? null : form.querySelector('.what-if-problem').textContent,
    }));
    const right = whole ? shown.figures && shown.problem === null : !shown.figures && /whole number of licences/.test(shown.problem || '');
    if (!right) wrong.push(JSON.stringify(typed) + ': ' + JSON.stringify(shown));
  }
  check(name + ': what if N tells ' + WHAT_IF_CASES.length + ' inputs apart (empty, negative, fraction, words: "enter a whole number")', wrong.length === 0, wrong.join(' | '));
}
