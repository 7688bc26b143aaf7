// The report page's number, date and text formats and the few DOM helpers
// every part of the page builds with. Texts go into the page as textContent
// only: nothing here makes markup of a value.
const kdkFormat = (function () {
  'use strict';

  const DASH = '\u2013';

  function byId(id) {
    return document.getElementById(id);
  }

  function list(value) {
    return Array.isArray(value) ? value : [];
  }

  function element(tag, className, text) {
    const node = document.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined) node.textContent = text;
    return node;
  }

  function addCell(row, text, className) {
    const cell = element('td', className, text);
    row.appendChild(cell);
    return cell;
  }

  // --- Formats ---------------------------------------------------------------

  const wholeNumber = new Intl.NumberFormat('en-US', { maximumFractionDigits: 0 });
  const oneDecimal = new Intl.NumberFormat('en-US', { minimumFractionDigits: 1, maximumFractionDigits: 1 });
  const upToOneDecimal = new Intl.NumberFormat('en-US', { maximumFractionDigits: 1 });

  function isNumber(value) {
    return typeof value === 'number' && Number.isFinite(value);
  }

  function formatCount(value) {
    return isNumber(value) ? wholeNumber.format(value) : DASH;
  }

  function formatHours(value) {
    return isNumber(value) ? oneDecimal.format(value) : DASH;
  }

  function formatTwoDecimals(value) {
    return isNumber(value) ? value.toFixed(2) : DASH;
  }

  // The usage summary's shares, to two decimals as kdk-usage prints them.
  function formatSummaryPercent(value) {
    return isNumber(value) ? value.toFixed(2) + ' %' : DASH;
  }

  function formatPercent(value) {
    return isNumber(value) ? upToOneDecimal.format(value) + ' %' : DASH;
  }

  function formatCapacity(value) {
    if (value === 'infinite') return 'infinite';
    return formatCount(value);
  }

  function formatStamp(value) {
    return typeof value === 'string' ? value.replace('T', ' ') : DASH;
  }

  function textOf(value) {
    if (typeof value === 'string') return value;
    return value === null || value === undefined ? DASH : String(value);
  }

  function plural(count, one, many) {
    return formatCount(count) + ' ' + (count === 1 ? one : many);
  }

  return {
    DASH,
    byId,
    list,
    element,
    addCell,
    isNumber,
    formatCount,
    formatHours,
    formatTwoDecimals,
    formatSummaryPercent,
    formatPercent,
    formatCapacity,
    formatStamp,
    textOf,
    plural,
  };
})();
