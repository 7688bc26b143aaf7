// Who uses the licences, as a feature's or pool's section shows it: its
// top users (by licence hours and by denials, with each one's longest hold
// and holds over 24 hours) and, on a page written with a groups file, its
// use per group (group, licence hours, their share, denials, licences
// issued, and with prices that share of what its licences cost a year);
// and the report's use per group over all its pools, under the answer. A
// page without a groups file carries no groups and shows none of them.
const kdkUsers = (function () {
  'use strict';

  const { DASH, byId, list, element, addCell, isNumber, formatCount, formatHours, formatPercent, formatMoney, textOf, plural } = kdkFormat;
  const { formatSpan } = kdkChartBase;
  const TOP_USERS = 10;

  // --- Users ------------------------------------------------------------------

  // A user's longest hold as a span ("1 d 6 h", "2 h 10 min"); a dash
  // for a user without one.
  function holdText(hours) {
    return isNumber(hours) && hours > 0 ? formatSpan(hours * 3600) : DASH;
  }

  function usersTable(title, users, emptyText) {
    const holder = element('div');
    holder.appendChild(element('h4', '', title));
    if (!users.length) {
      holder.appendChild(element('p', 'note', emptyText));
      return holder;
    }
    const table = element('table', 'data users-table');
    const head = table.createTHead().insertRow();
    for (const heading of ['User', 'Licence hours', 'Issued', 'Denials', 'Longest hold', 'Holds > 24 h']) {
      head.appendChild(element('th', heading === 'User' ? '' : 'num', heading));
    }
    const body = table.createTBody();
    for (const user of users) {
      const row = body.insertRow();
      addCell(row, textOf(user.user), 'log-text');
      addCell(row, formatHours(user.licence_hours), 'num');
      addCell(row, formatCount(user.issued), 'num');
      addCell(row, formatCount(user.denials), 'num');
      addCell(row, holdText(user.longest_hold_hours), 'num');
      addCell(row, formatCount(user.holds_over_24_hours), 'num');
    }
    holder.appendChild(table);
    return holder;
  }

  // ITEM's (a feature's or a pool's) top users by licence hours and by
  // denials, from the users the page carries of it.
  function topUsers(item) {
    const users = list(item.users);
    const figure = (user, key) => (isNumber(user[key]) ? user[key] : 0);
    const byHours = users
      .filter((user) => figure(user, 'licence_hours') > 0)
      .sort((a, b) => figure(b, 'licence_hours') - figure(a, 'licence_hours'))
      .slice(0, TOP_USERS);
    const byDenials = users
      .filter((user) => figure(user, 'denials') > 0)
      .sort((a, b) => figure(b, 'denials') - figure(a, 'denials'))
      .slice(0, TOP_USERS);
    const holder = element('div', 'users');
    holder.appendChild(usersTable('Top users by licence hours', byHours, 'No licence hours in this period.'));
    holder.appendChild(usersTable('Top users by denials', byDenials, 'No denials in this period.'));
    return holder;
  }

  // --- Groups -----------------------------------------------------------------

  function addTable(holder, id, headings) {
    const table = element('table', 'data groups-table');
    if (id) table.id = id;
    const head = table.createTHead().insertRow();
    for (const heading of headings) head.appendChild(element('th', heading === 'Group' ? '' : 'num', heading));
    holder.appendChild(table);
    return table.createTBody();
  }

  function shareText(share) {
    return isNumber(share) ? formatPercent(share * 100) : DASH;
  }

  // ITEM's groups (a feature's or a pool's of several keys), or null when
  // the page has none. The cost a year is in the item's currency.
  function groupsTable(item) {
    if (!Array.isArray(item.groups)) return null;
    const holder = element('div', 'groups');
    holder.appendChild(element('h4', '', 'Use per group'));
    if (!item.groups.length) {
      holder.appendChild(element('p', 'note', 'No user with use, denials or licences issued in this period.'));
      return holder;
    }
    const priced = item.groups.some((group) => 'cost_per_year' in group);
    const currency = item.cost && typeof item.cost.currency === 'string' ? item.cost.currency : null;
    const headings = ['Group', 'Licence hours', 'Share', 'Denials', 'Issued'];
    if (priced) headings.push('Cost a year');
    const body = addTable(holder, null, headings);
    for (const group of item.groups) {
      const row = body.insertRow();
      addCell(row, textOf(group.group), 'log-text');
      addCell(row, formatHours(group.licence_hours), 'num');
      addCell(row, shareText(group.share), 'num');
      addCell(row, formatCount(group.denials), 'num');
      addCell(row, formatCount(group.issued), 'num');
      if (priced) addCell(row, formatMoney(group.cost_per_year, currency), 'num');
    }
    if (isNumber(item.groups_left_out) && item.groups_left_out > 0) {
      holder.appendChild(element('p', 'note', plural(item.groups_left_out, 'group', 'groups') + ' more with less use; the JSON report and groups.csv list every one.'));
    }
    return holder;
  }

  // Each currency's amount: "1,200.00 EUR, 300.00 USD"; a dash for none.
  function costsText(costs) {
    const amounts = list(costs).filter((cost) => isNumber(cost.per_year));
    return amounts.length ? amounts.map((cost) => formatMoney(cost.per_year, cost.currency)).join(', ') : DASH;
  }

  // The report's use per group (group_totals), under the answer.
  function renderGroupTotals(report) {
    const section = byId('groups');
    const totals = report.group_totals;
    if (!Array.isArray(totals)) return;
    section.hidden = false;
    const priced = Array.isArray(report.costs);
    section.appendChild(element('p', 'note', 'Each group\'s use summed over every licence pool' +
      (priced ? '; its cost a year is its share of each priced pool\'s licence hours times what the pool\'s licences cost.' : '.')));
    const scroll = element('div', 'table-scroll');
    section.appendChild(scroll);
    const headings = ['Group', 'Licence hours', 'Denials', 'Issued'];
    if (priced) headings.push('Cost a year');
    const body = addTable(scroll, 'group-totals-table', headings);
    for (const total of totals) {
      const row = body.insertRow();
      addCell(row, textOf(total.group), 'log-text');
      addCell(row, formatHours(total.licence_hours), 'num');
      addCell(row, formatCount(total.denials), 'num');
      addCell(row, formatCount(total.issued), 'num');
      if (priced) addCell(row, costsText(total.costs), 'num');
    }
    if (isNumber(report.group_totals_left_out) && report.group_totals_left_out > 0) {
      section.appendChild(element('p', 'note', plural(report.group_totals_left_out, 'group', 'groups') + ' more with less use, not listed here.'));
    }
  }

  return { topUsers, groupsTable, renderGroupTotals };
})();
