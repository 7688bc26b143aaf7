// A section per feature under the features table: its figures, its sizing
// and months (report_sizing.js), the usage chart, the heat map, the denials
// chart, its top users and, with a groups file, its use per group
// (report_users.js). A section is built when it is open and near the screen, so
// a report of thousands of features loads as fast as a small one; the open
// sections not yet built follow in the background (a full-page capture
// shows every chart), and all of them at once before printing.
const kdkSections = (function () {
  'use strict';

  const { byId, element, formatCount, formatHours, formatCapacity, formatStamp, textOf, poolName } = kdkFormat;
  const { drawInto } = kdkChartBase;
  const { addFigure } = kdkSizing;
  // Reports with at most this many features open every feature's section.
  const OPEN_ALL_UP_TO = 12;

  // Draws a chart into BOX through DRAW(width), redrawn at a new width.
  function drawChart(box, draw) {
    drawInto(box, draw, 640);
  }

  // RESOLUTION, when given, says under the chart what it shows coarser than
  // the data's hour or day.
  function addChart(parent, title, kind, draw, withReadout, resolution) {
    parent.appendChild(element('h4', '', title));
    const box = element('div', 'chart-box');
    box.dataset.chart = kind;
    parent.appendChild(box);
    const readout = withReadout ? element('div', 'readout') : null;
    if (readout) parent.appendChild(readout);
    if (resolution) parent.appendChild(element('p', 'note resolution', resolution));
    drawChart(box, (width) => draw(box, width, readout));
  }

  function featureFigures(feature) {
    const figures = element('div', 'figures');
    addFigure(figures, 'Key', textOf(feature.key));
    addFigure(figures, 'Capacity', formatCapacity(feature.capacity));
    addFigure(figures, 'Peak in use', formatCount(feature.peak_in_use) + (feature.peak_at ? ' at ' + formatStamp(feature.peak_at) : ''));
    addFigure(figures, 'Licence hours', formatHours(feature.licence_hours));
    addFigure(figures, 'Issued', formatCount(feature.issued));
    addFigure(figures, 'Denials', formatCount(feature.denials));
    addFigure(figures, 'Queued', formatCount(feature.queued));
    return figures;
  }

  function buildFeatureBody(body, feature, span, share) {
    body.appendChild(featureFigures(feature));
    kdkSizing.addSizingBlock(body, feature, share, drawChart, span);
    // Notes when the page carries the feature's older use in coarser steps.
    const notes = kdkChartData.resolutionNotes(feature) || {};
    addChart(
      body,
      notes.usage ? 'Licences in use (peak)' : 'Licences in use (hourly peak)',
      'usage',
      (box, width) => kdkUsageChart.draw(box, feature, span, width),
      false,
      notes.usage
    );
    addChart(
      body,
      'Peak in use by day and hour of day',
      'heatmap',
      (box, width, readout) => kdkHeatMap.draw(box, feature, span, width, readout),
      true,
      notes.heatmap
    );
    addChart(
      body,
      notes.denialsTitle || 'Denials per day',
      'denials',
      (box, width) => kdkDenialsChart.draw(box, feature, span, width),
      false,
      notes.denials
    );
    body.appendChild(kdkUsers.topUsers(feature));
    const groups = kdkUsers.groupsTable(feature);
    if (groups) body.appendChild(groups);
  }

  // Builds the sections; returns openFeature(index), which opens, shows and
  // marks a feature's section, and buildOpen(), which builds every open
  // section at once (before printing).
  function render(features, span, share) {
    const container = byId('feature-sections');
    const built = new WeakSet();
    const build = (body) => {
      if (built.has(body)) return;
      built.add(body);
      observer.unobserve(body);
      buildFeatureBody(body, features[Number(body.dataset.feature)], span, share);
    };
    const observer = new IntersectionObserver(
      (entries) => {
        for (const entry of entries) {
          if (entry.isIntersecting && entry.target.parentElement.open) build(entry.target);
        }
      },
      { rootMargin: '300px 0px' }
    );
    const openAll = features.length <= OPEN_ALL_UP_TO;
    const sections = document.createDocumentFragment();
    const sectionList = features.map((feature, index) => {
      const details = element('details', 'feature');
      details.id = 'feature-' + index;
      const summary = element('summary');
      summary.appendChild(element('span', 'feature-name log-text', poolName(feature.name, feature.version)));
      summary.appendChild(element('span', 'feature-key log-text', textOf(feature.key)));
      details.appendChild(summary);
      const body = element('div', 'feature-body');
      body.dataset.feature = String(index);
      details.appendChild(body);
      details.open = openAll;
      // Observing again asks the observer for a fresh look now the body shows.
      details.addEventListener('toggle', () => {
        if (details.open && !built.has(body)) {
          observer.unobserve(body);
          observer.observe(body);
        }
      });
      sections.appendChild(details);
      return details;
    });
    container.appendChild(sections);
    for (const details of sectionList) observer.observe(details.lastChild);

    const buildOpen = () => {
      for (const details of sectionList) if (details.open) build(details.lastChild);
    };
    // The open sections off screen, one per task once the page shows.
    if (openAll) {
      let next = 0;
      const buildNext = () => {
        while (next < sectionList.length && (!sectionList[next].open || built.has(sectionList[next].lastChild))) next++;
        if (next === sectionList.length) return;
        build(sectionList[next].lastChild);
        setTimeout(buildNext, 0);
      };
      setTimeout(buildNext, 0);
    }

    const openFeature = (index) => {
      const details = sectionList[index];
      details.open = true;
      details.scrollIntoView({ block: 'start' });
      details.classList.add('highlight');
      setTimeout(() => details.classList.remove('highlight'), 1500);
    };
    return { openFeature, buildOpen };
  }

  return { render, drawChart };
})();
