// SPDX-License-Identifier: MIT
// The view of one image's cut: its disks at a glance, d88cut's messages with their
// meanings, and its files, the ones to download first and what was replaced or not
// written folded below them.
import { el, nameNode, messageList } from './dom.mjs';
import { bytesText, plural, diskLines, diskRange, readCut, planRows, cutOutcome, RECORD_NAME } from './reading.mjs';
import { makeZip } from './zip-writer.mjs';

// d88info's full report, on demand; it wraps, as the page does. It stays open across
// a new cut when it was open.
export function reportPart(item, kind) {
  const open = item.disks && item.disks.querySelector('details[open]') !== null;
  return el('details', open ? { open: '' } : {}, el('summary', { text: `d88info's full report${kind ? ', as without a DiskNo.' : ''}` }),
    el('pre', { class: 'report', tabindex: '0', text: item.report }));
}

function showDisks(item, account, kind) {
  const shown = el('ul', { class: 'disks' }, ...diskLines(account, kind).map((line) => el('li',
    { class: line.extracts ? 'extracts' : 'skips', 'data-disks': `${line.from}-${line.to}` },
    diskRange(line.from, line.to), ...(line.name ? [', ', nameNode(line.name)] : []), ': ',
    el('span', { class: 'verdict', text: line.text }),
    ...(line.notes ? [el('span', { class: 'note', text: ` (${line.notes})` })] : []))));
  const parts = [el('h3', { text: 'Disks' }), shown];
  if (account.more_disks_unread) {
    parts.push(el('p', { class: 'problem more-disks', text: 'Only the first 64 disks were read: the image goes on behind them, and d88cut reads no more.' }));
  }
  if (account.read_error) parts.push(el('p', { class: 'problem', text: 'A read of the image failed: the account stops there.' }));
  parts.push(reportPart(item, kind));
  item.disks.replaceChildren(...parts);
}

function fileTable(rows) {
  return el('table', { class: 'files' },
    el('thead', {}, el('tr', {}, el('th', { text: 'File' }), el('th', { text: 'Disk' }),
      el('th', { class: 'size', text: 'Size' }), el('th', { text: 'Note' }))),
    el('tbody', {}, ...rows));
}

// Shows the cut; returns its outcome (cutOutcome's).
export function showCut(item, account, result, tables, kind) {
  showDisks(item, account, kind);
  const { cuts, shown } = readCut(result, tables, kind ? kind.number : '');
  item.messages.replaceChildren(el('h3', { text: 'Messages' }), messageList(shown, 'd88cut wrote no message.'));

  const rows = planRows(account, kind, cuts);
  item.revoke();
  const written = rows.filter((row) => row.outcome === 'written' && result.files.has(row.name));
  // A written file's link gets its href later (linkFiles), from its Blob.
  item.links = [];
  const tableRow = (row, link) => {
    const bytes = link ? result.files.get(row.name) : null;
    const notes = row.cut && !row.cut.failed ? [...row.cut.marks] : [];
    const note = row.outcome === 'written' ? notes.join(', ')
      : row.outcome === 'replaced' ? row.reason : `not written${row.reason ? `: ${row.reason}` : ''}`;
    return el('tr', { 'data-outcome': row.outcome, ...(notes.length ? { 'data-marks': notes.join(', ') } : {}) },
      el('td', {}, link ? link : row.name),
      el('td', { class: 'disk', text: row.disk === null ? '' : `disk ${row.disk}` }),
      el('td', { class: 'size', text: bytes ? bytesText(bytes.length) : '' }),
      el('td', { class: row.outcome === 'written' ? 'mark' : 'mark not-written', text: note }));
  };
  const writtenRows = written.map((row) => {
    const link = el('a', { download: row.name, text: row.name });
    item.links.push([link, result.links.get(row.name)]);
    return tableRow(row, link);
  });
  const others = rows.filter((row) => !written.includes(row));

  item.zipFiles = new Map(written.map((row) => [row.name, result.files.get(row.name)]));
  // The folder's record that d88cut wrote beside them goes into the zips with them: with
  // the edited files, it lets d88put judge each byte by content.
  item.record = result.files.get(RECORD_NAME) || null;
  const files = [el('h3', { text: 'Files' })];
  if (written.length > 0) {
    const zipped = makeZip(Object.fromEntries([...item.zipFiles, ...(item.record ? [[RECORD_NAME, item.record]] : [])]));
    const zipUrl = URL.createObjectURL(new Blob([zipped], { type: 'application/zip' }));
    item.urls.push(zipUrl);
    const zipName = `${item.name.replace(/^.*\//, '')}${kind ? `-DiskNo${kind.number}` : ''}.zip`;
    files.push(el('p', {}, el('a', { class: 'zip', href: zipUrl, download: zipName,
      text: `Download all ${plural(written.length, 'file', 'files')} as ${zipName}` }), ` (${bytesText(zipped.length)})`),
    ...(item.record ? [el('p', { class: 'hint record-note', text: `The zip also holds ${RECORD_NAME}, the files as cut, for ` +
      '"Put files back". It holds the game\'s own bytes: leave it out when you hand files on.' })] : []),
    fileTable(writtenRows));
  } else {
    files.push(el('p', { text: 'No file was written.' }));
  }
  if (others.length > 0) {
    const count = (outcome) => others.filter((row) => row.outcome === outcome).length;
    const said = [count('not_written') ? `${plural(count('not_written'), 'file', 'files')} not written` : '',
      count('replaced') ? `${plural(count('replaced'), 'file', 'files')} replaced by a later disk's` : ''].filter(Boolean).join(', ');
    files.push(el('details', { class: 'other-files' }, el('summary', { text: said }), fileTable(others.map((row) => tableRow(row, null)))));
  }
  item.files.replaceChildren(...files);

  const outcome = cutOutcome({ account, rows, kind, status: result.status });
  item.written = outcome.written;
  // Files cut from sectors that the image marks with a read error, for the summary.
  item.errorMarked = written.filter((row) => row.cut.marks.has('from error-marked sectors')).length;
  item.diskCount = account.disks.length;
  return outcome;
}

// The links of the files shown by showCut, each to its Blob (made by the worker), a few
// at a time: each URL costs the browser a moment, and the page is not to stall.
export async function linkFiles(item) {
  for (let i = 0; i < item.links.length; i++) {
    if (i % 8 === 7) await new Promise((resolve) => setTimeout(resolve, 0));
    const [link, blob] = item.links[i];
    link.href = URL.createObjectURL(blob);
    item.urls.push(link.href);
  }
}
