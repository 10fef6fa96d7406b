// SPDX-License-Identifier: MIT
// The view of the put: edited files chosen or dropped for one image, d88put's check of
// each, its messages, and the new image to download.
import { el, messageList, fileButton } from './dom.mjs';
import { bytesText, list, sentence, readListing, readMessages, checkWords, leftOut, putCounts, patchedName } from './reading.mjs';

// The put's part of an image's section; `choose` takes the files chosen or dropped.
export function makePutPart(item, choose, carriesFiles) {
  const { input, nodes } = fileButton(`${item.section.id}-put`, 'Choose the edited files');
  item.putStatus = el('p', { class: 'put-status muted', text: 'No edited file chosen yet.' });
  item.putResult = el('div', {});
  item.put = el('div', { class: 'put-part', 'data-state': 'idle' }, el('h3', { text: 'Put files back' }),
    el('p', {}, ...nodes),
    el('p', { class: 'hint', text: 'or drop them on this area. d88put checks each file against what d88cut cuts ' +
      `from this image and writes the changed bytes where d88cut cut them from, into ${patchedName(item.name)}.` }),
    item.putStatus, item.putResult);
  input.addEventListener('change', () => {
    choose(item, [...input.files]);
    input.value = '';
  });
  // Files dropped here are edited files, not images.
  item.put.addEventListener('dragover', (event) => {
    if (!carriesFiles(event)) return;
    event.preventDefault();
    event.stopPropagation();
    event.dataTransfer.dropEffect = 'copy';
    document.body.classList.remove('dragging');
    item.put.classList.add('dragging');
  });
  item.put.addEventListener('dragleave', (event) => {
    if (!item.put.contains(event.relatedTarget)) item.put.classList.remove('dragging');
  });
  item.put.addEventListener('drop', (event) => {
    item.put.classList.remove('dragging');
    if (!carriesFiles(event)) return;
    event.preventDefault();
    event.stopPropagation();
    choose(item, [...event.dataTransfer.files]);
  });
}

export function showPutState(item, state, message, problem) {
  item.put.dataset.state = state;
  item.putStatus.textContent = message;
  item.putStatus.className = `put-status${problem ? ' problem' : ''}`;
}

// Shows d88put's check and put of `files` (the names chosen, `tooLarge` those over the
// size limit) with the DiskNo. `kind`; returns the outcome's message and whether it is a
// problem.
export function showPut(item, { check, put }, files, tooLarge, tables, kind) {
  const listing = readListing(check);
  const listed = new Set(listing.map((row) => row.name));
  const diskNo = kind ? kind.number : '';
  // The put's messages when it ran (they hold what its check said again), else the check's.
  const said = readMessages((put || check).lines.filter((line) => line.stream === 'err'), tables, diskNo);
  const parts = [];
  if (listing.length > 0) {
    parts.push(el('table', { class: 'files put-check' },
      el('thead', {}, el('tr', {}, el('th', { text: 'File' }), el('th', { text: "d88put's check" }))),
      el('tbody', {}, ...listing.map((row) => el('tr', { 'data-state': row.state, 'data-line': row.line },
        el('td', { text: row.name }),
        el('td', { class: row.state === 'refused' ? 'problem' : row.state === 'changed' ? 'mark' : '', text: checkWords(row) }))))));
  }
  const planned = kind ? kind.files : item.account.disks.filter((disk) => disk.verdict && disk.verdict.action === 'extract')
    .flatMap((disk) => disk.files.map((file) => file.name));
  const out = leftOut([...files.keys()], listed, planned, tables.kinds, kind)
    .concat(tooLarge.map((name) => ({ name, why: 'over the size limit' })));
  if (out.length > 0) {
    parts.push(el('p', { class: 'muted put-ignored', text: 'Left out: ' }),
      el('ul', { class: 'put-left-out' }, ...out.map(({ name, why }) => el('li', { text: `${name}: ${why}` }))));
  }
  parts.push(el('h4', { text: "d88put's messages" }), messageList(said, 'd88put wrote no message.'));
  const name = patchedName(item.name);
  const withDiskNo = kind ? `With DiskNo. ${kind.number} (${kind.name}): ` : '';
  if (put && put.status === 0 && put.image) {
    item.putUrl = URL.createObjectURL(put.image.slice(0, put.image.size, 'application/octet-stream'));
    parts.unshift(el('p', {}, el('a', { class: 'patched', href: item.putUrl, download: name, text: `Download ${name}` }),
      ` (${bytesText(put.image.size)})`));
    item.putResult.replaceChildren(...parts);
    const changed = listing.some((row) => row.state === 'changed');
    return { state: 'done', message: sentence(`${withDiskNo}${putCounts(listing)}: ${name} is ready${changed ? '' : ', the image as it was'}.`) };
  }
  item.putResult.replaceChildren(...parts);
  const refused = listing.filter((row) => row.state === 'refused').map((row) => row.name);
  const why = refused.length ? `refused: ${list([...new Set(refused)])}`
    : ![...files.keys()].some((one) => listed.has(one))
      ? (kind ? `none of the files chosen is in DiskNo. ${kind.number}'s plan` : 'none of the files chosen is one that d88cut cuts from this image')
      : `d88put ended with exit status ${(put || check).status}, see its messages`;
  return { state: 'refused', problem: true, message: sentence(`${withDiskNo}nothing was put back, ${why}; there is no new image.`) };
}

// Said while the check waits, after a DiskNo. was chosen with files already chosen.
export const recheckWords = (kind) => kind
  ? `DiskNo. ${kind.number} chosen: the files are checked again for ${kind.name}, disk 0 of this image…`
  : 'No DiskNo.: the files are checked again for every disk as it is recognised…';
