// SPDX-License-Identifier: MIT
// The view of the put: edited files chosen or dropped for one image (each removable, a
// later one of the same name in the place of the earlier), d88put's check of each, its
// messages, and the new image to download when the files change it.
import { el, messageList, fileButton } from './dom.mjs';
import { bytesText, list, plural, sentence, readListing, readMessages, checkWords, leftOut, putCounts, patchedName,
  judgedBy, mayForce, putDiskNo, RECORD_NAME, FORCE_WORDS } from './reading.mjs';

// The put's part of an image's section. `actions.choose` takes the files chosen or
// dropped, `actions.remove` a name to take out again; images dropped here go to
// `actions.images`.
export function makePutPart(item, actions, carriesFiles) {
  const { input, nodes } = fileButton(`${item.section.id}-put`, 'Choose the edited files');
  item.putStatus = el('p', { class: 'put-status muted', text: 'No edited file chosen yet.' });
  item.putChosenList = el('div', { class: 'put-chosen' });
  item.putResult = el('div', {});
  item.put = el('div', { class: 'put-part', id: `${item.section.id}-put-part`, 'data-state': 'idle', tabindex: '-1' },
    el('h3', { text: 'Put files back' }),
    el('p', {}, ...nodes),
    el('p', { class: 'hint', text: 'or drop them on this area; files chosen later join them. d88put writes the bytes ' +
      `that differ from d88cut's cut where they were cut from, into ${patchedName(item.name)}. With the record ` +
      `${RECORD_NAME} (in this image's zip) among them, each file is judged by content; without it, by its time.` }),
    item.putChosenList, item.putStatus, item.putResult);
  input.addEventListener('change', () => {
    actions.choose(item, [...input.files]);
    input.value = '';
  });
  item.removeChosen = (name) => actions.remove(item, name);
  item.forceChosen = (name) => actions.force(item, name);
  // Files dropped here are edited files; an image dropped here is opened as an image.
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
    actions.drop(item, [...event.dataTransfer.files]);
  });
}

// The files chosen, each with a button that takes it out; `replaced` the names whose
// earlier copy a later choice replaced.
export function showChosen(item, chosen, replaced) {
  const names = [...chosen.keys()].sort();
  const parts = [];
  if (names.length > 0) {
    parts.push(el('p', { class: 'put-chosen-title', text: `Chosen: ${plural(names.length, 'file', 'files')}` }),
      el('ul', { class: 'put-chosen-files' }, ...names.map((name) => {
        const remove = el('button', { type: 'button', class: 'remove', 'aria-label': `Remove ${name}`, text: 'Remove' });
        remove.addEventListener('click', () => item.removeChosen(name));
        return el('li', { 'data-name': name }, el('span', { class: 'name', text: name }), ' ', remove);
      })));
    const removeAll = el('button', { type: 'button', class: 'remove-all', text: 'Remove all chosen files' });
    removeAll.addEventListener('click', () => item.removeChosen(null));
    parts.push(el('p', {}, removeAll));
  }
  if (replaced.length > 0) {
    parts.push(el('p', { class: 'put-replaced', text: replaced.length === 1
      ? `${replaced[0]}: the file chosen now replaces the one of that name chosen before.`
      : `${list(replaced)}: each file chosen now replaces the one of its name chosen before.` }));
  }
  item.putChosenList.replaceChildren(...parts);
}

export function showPutState(item, state, message, problem) {
  item.put.dataset.state = state;
  item.putStatus.textContent = message;
  item.putStatus.className = `put-status${problem ? ' problem' : ''}`;
}

// The rows of the check, each with what d88put does with the file, how it judged it,
// and for a file that may be put all the same the button that does so.
function checkTable(rows, item, forced, record, diskNo, extra) {
  return el('table', { class: `files put-check${extra}` },
    el('thead', {}, el('tr', {}, el('th', { text: 'File' }), el('th', { text: "d88put's check" }), el('th', { text: 'Judged by' }))),
    el('tbody', {}, ...rows.map((row) => {
      const judged = judgedBy(row, record, diskNo);
      const words = el('td', { class: row.state === 'refused' || row.state === 'stale' ? 'problem' : row.state === 'changed' ? 'mark' : '',
        text: checkWords(row, forced.has(row.name)) });
      if (mayForce(row) && !forced.has(row.name)) {
        const button = el('button', { type: 'button', class: 'force', text: FORCE_WORDS, 'aria-label': `${FORCE_WORDS}: ${row.name}` });
        button.addEventListener('click', () => item.forceChosen(row.name));
        words.append(' ', button);
      }
      return el('tr', { 'data-state': row.state, 'data-line': row.line, ...(judged ? { 'data-judged': judged } : {}) },
        el('td', { text: row.name }), words,
        el('td', { text: judged === 'record' ? `the record ${RECORD_NAME}` : judged === 'time' ? 'its time' : '' }));
    })));
}

// Shows d88put's check and put of `files` (the names chosen, `tooLarge` those over the
// size limit, `forced` those to put all the same) with the DiskNo. `chosenKind`;
// returns the outcome's state, message and whether it is a problem.
export function showPut(item, { check, put, record }, { files, tooLarge, forced }, tables, chosenKind) {
  const listing = readListing(check);
  const listed = new Set(listing.map((row) => row.name));
  // Without a DiskNo. chosen, d88put follows the one the record holds.
  const diskNo = putDiskNo(chosenKind, record);
  const kind = chosenKind || (diskNo ? tables.kinds.find((one) => one.number === String(diskNo)) : null);
  const said = readMessages((put || check).lines.filter((line) => line.stream === 'err'), tables, kind ? kind.number : '');
  const parts = [];
  const timed = listing.some((row) => judgedBy(row, record, diskNo) === 'time');
  if (!chosenKind && kind) {
    parts.push(el('p', { class: 'put-followed', text: `The record ${RECORD_NAME} holds that these files were cut with the first ` +
      `disk taken as the ${kind.name} (DiskNo. ${kind.number}), and d88put takes it so too.` }));
  }
  if (record && record.state === 'valid' && !timed) {
    parts.push(el('p', { class: 'put-judged', text: `Judged by the record ${RECORD_NAME}: a byte that differs from it is ` +
      'your edit; one you did not touch keeps what the image holds.' }));
  } else if (listing.some((row) => row.state !== 'absent')) {
    parts.push(el('p', { class: 'put-judged', text: `${record && record.state === 'damaged' ? `The record ${RECORD_NAME} is damaged, so `
      : record && record.state === 'valid' ? `The record ${RECORD_NAME} lacks some files as cut this way, so `
        : `No record ${RECORD_NAME} was chosen, so `}files marked "its time" are judged by their time: one older than the image ` +
      `is taken as cut from an earlier one. To judge by content, choose the ${RECORD_NAME} from this image's zip with them.` }));
  }
  // The files that change, or need a choice, first; the ones unchanged or not chosen
  // folded below them.
  const quiet = (row) => row.state === 'absent' || (row.state === 'unchanged');
  const first = listing.filter((row) => !quiet(row));
  const folded = listing.filter(quiet);
  if (first.length > 0) parts.push(checkTable(first, item, forced, record, diskNo, ''));
  if (folded.length > 0) {
    const count = (state) => folded.filter((row) => row.state === state).length;
    const summary = [count('unchanged') ? `${plural(count('unchanged'), 'file', 'files')} unchanged` : '',
      count('absent') ? `${plural(count('absent'), 'file', 'files')} not chosen` : ''].filter(Boolean).join(', ');
    parts.push(el('details', { class: 'put-quiet' }, el('summary', { text: summary }),
      checkTable(folded, item, forced, record, diskNo, ' quiet')));
  }
  const planned = kind ? kind.files : item.account.disks.filter((disk) => disk.verdict && disk.verdict.action === 'extract')
    .flatMap((disk) => disk.files.map((file) => file.name));
  const out = leftOut([...files.keys()].filter((name) => name !== RECORD_NAME), listed, planned, tables.kinds, kind)
    .concat(tooLarge.map((name) => ({ name, why: 'over the size limit' })));
  if (out.length > 0) {
    parts.push(el('p', { class: 'muted put-ignored', text: 'Left out: ' }),
      el('ul', { class: 'put-left-out' }, ...out.map(({ name, why }) => el('li', { text: `${name}: ${why}` }))));
  }
  parts.push(el('h4', { text: "d88put's messages" }), messageList(said, 'd88put wrote no message.'));
  const name = patchedName(item.name);
  const withDiskNo = kind ? `With the first disk taken as the ${kind.name}: ` : '';
  const changed = listing.some((row) => row.state === 'changed');
  if (put && put.status === 0 && put.image && changed) {
    item.putUrl = URL.createObjectURL(put.image.slice(0, put.image.size, 'application/octet-stream'));
    parts.unshift(el('p', {}, el('a', { class: 'patched', href: item.putUrl, download: name, text: `Download ${name}` }),
      ` (${bytesText(put.image.size)})`));
    item.putResult.replaceChildren(...parts);
    return { state: 'done', message: sentence(`${withDiskNo}${putCounts(listing)}: ${name} is ready.`) };
  }
  item.putResult.replaceChildren(...parts);
  const refused = listing.filter((row) => row.state === 'refused').map((row) => row.name);
  const stale = listing.filter((row) => row.state === 'stale').map((row) => row.name);
  let why;
  if (refused.length) {
    why = `nothing was put back, refused: ${list([...new Set(refused)])}`;
  } else if (![...files.keys()].some((one) => listed.has(one))) {
    why = `nothing was put back, ${kind ? `none of the files chosen is a file of the ${kind.name}`
      : 'none of the files chosen is one that d88cut cuts from this image'}`;
  } else if (check.status === 0 && !changed) {
    why = `nothing would change in the image (${putCounts(listing)})${stale.length
      ? `: ${list(stale)} ${stale.length === 1 ? 'is' : 'are'} taken as cut from an earlier image; if ${stale.length === 1 ? 'it is your edit' : 'they are your edits'}, choose "${FORCE_WORDS}"`
      : ''}`;
  } else {
    why = `nothing was put back, d88put ended with exit status ${(put || check).status}; see its messages`;
  }
  return { state: 'refused', problem: true, message: sentence(`${withDiskNo}${why}; there is no new image.`) };
}

// Said while the check waits, after a DiskNo. was chosen with files already chosen.
export const recheckWords = (kind) => kind
  ? `The first disk is now taken as the ${kind.name}: the files are checked again…`
  : 'Each disk is now taken as recognised: the files are checked again…';
