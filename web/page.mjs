// SPDX-License-Identifier: MIT
// The page: hands each chosen image to the entry points of d88cut, d88info and d88put
// (module.mjs) and shows what they wrote (the views). It reads no byte of an image
// itself: what it tells of an image comes from d88info's account as data, d88cut's
// output and the files it wrote; the names of the disks and the words of the messages
// come from the module. An archive's entries (zip, LZH or gzip, read by the programs' own
// archive reader in the worker) are each handed over as an image of its own. Edited files go back into an image through d88put, which checks
// them and writes the new image. The images and the edited files are worked on one job
// at a time, in the order they came.
import { $, el } from './dom.mjs';
import { bytesText, plural, notImageWhy, isPlannedName, RECORD_NAME, SIZE_LIMIT, ARCHIVE_FILE_LIMIT, MiB, entryName, entryWhy,
  listingNotes, otherKindWhy } from './reading.mjs';
import { game, examineImage, runCut, runPut, textOf } from './module.mjs';
import { showCut, reportPart, linkFiles } from './view-image.mjs';
import { makePutPart, showPut, showPutState, showChosen, recheckWords } from './view-put.mjs';
import { showSummary } from './view-summary.mjs';
import { showZip } from './view-zip.mjs';

// The command line's DiskNo.: the game disk that the image's first disk is taken as.
const NO_DISK_NUMBER = 'none: each disk as recognised';

const results = $('results');
const overview = $('overview');
const items = new Set();
const byIdentity = new Map();  // name, size and date -> the item shown for that file
const keys = new Set();        // the sections' data-image, each once
let nextId = 1;
let queue = Promise.resolve();
let gameKinds = [];  // the game's disks, once the module has told them
game.then((tables) => { gameKinds = tables.kinds; });

// ---------------------------------------------------------------------------------
// One section per image

function makeSection(item, after) {
  const id = `image-${nextId++}`;
  let key = item.name;
  for (let n = 2; keys.has(key); n++) key = `${item.name} (${n})`;
  keys.add(key);
  item.key = key;
  item.status = el('p', { class: 'status', text: 'Waiting for the images before it…' });
  item.section = el('section', { class: 'image', id, 'data-image': key, 'data-state': 'queued',
    'aria-labelledby': `${id}-name`, tabindex: '-1' },
    el('h2', { id: `${id}-name`, text: key }),
    el('p', { class: 'muted', text: bytesText(item.size) }),
    item.status);
  if (after) after.after(item.section);
  else results.append(item.section);
}

const kindOf = (item, kinds) => item.select.value !== '' ? kinds.find((one) => one.number === item.select.value) : null;

// The DiskNo. choice of an image, made once its disks are known to be a D88 image's.
function makeChoice(item, kinds) {
  item.select = el('select', { id: `${item.section.id}-diskno` }, el('option', { value: '', text: NO_DISK_NUMBER }),
    ...kinds.map(({ number, name }) => el('option', { value: number, text: `${number}: ${name}` })));
  // Stepping through the choices with the arrow keys changes it at every step: one
  // run waits at a time, and it takes the choice made when it starts. The files chosen
  // to put back wait to be checked again, in view.
  item.select.addEventListener('change', () => {
    // A file put anyway was so for the disk taken before.
    if (item.putForced) item.putForced.clear();
    if (item.putChosen && item.putChosen.size > 0) showPutState(item, 'queued', recheckWords(kindOf(item, kinds)));
    if (item.rerunWaiting) return;
    item.rerunWaiting = true;
    setState(item, 'queued', 'Waiting to cut the files again…');
    item.nextBatch = { items: [item], open: 1 };
    enqueue(item, () => {
      item.rerunWaiting = false;
      item.batch = item.nextBatch;
      return recut(item);
    });
  });
  item.disks = el('div', { class: 'disks-part' });
  item.messages = el('div', { class: 'messages-part' });
  item.files = el('div', { class: 'files-part' });
  makePutPart(item, { choose: choosePut, remove: removePut, force: forcePut, drop: dropOnPut }, carriesFiles);
}

function setState(item, state, message, problem) {
  item.section.dataset.state = state;
  item.status.textContent = message;
  item.status.classList.toggle('problem', Boolean(problem));
}

// Says `message` in the live region; the same words twice in a row are said again.
function announce(message) {
  const region = $('announce');
  if (region.textContent === message) region.textContent = '';
  setTimeout(() => { region.textContent = message; }, region.textContent === '' ? 50 : 0);
}

// An item's run is over: its outcome is told, alone or in its batch's summary at the
// end, and the summary follows. `short` says a problem in the summary's few words.
function settle(item, state, message, problem, short) {
  setState(item, state, message, problem);
  item.outcome = { message, problem: Boolean(problem), short };
  closeOne(item);
}

// One item of a batch is over (told, or gone from the page): its zip is told once all
// its entries are, and the batch once all its items are.
function closeOne(item) {
  const batch = item.batch;
  if (item.zip && item.zip.open > 0) {
    item.zip.open -= 1;
    if (item.zip.open === 0) finishZip(item.zip.item);
  }
  batch.open -= 1;
  updateOverview(batch.open === 0);
  if (batch.open > 0) return;
  // A zip that holds images is told by them.
  const shown = batch.items.filter((one) => items.has(one) && !one.dropped && (one.section.dataset.state !== 'zip' || one.zipProblem));
  if (shown.length === 1) {
    announce(`${shown[0].key}: ${shown[0].outcome.message}`);
  } else if (shown.length > 1) {
    const written = shown.reduce((sum, one) => sum + (one.written || 0), 0);
    const problems = shown.filter((one) => one.outcome.problem).length;
    announce(`${plural(shown.length, 'image', 'images')} done: ${plural(written, 'file', 'files')} written in all` +
      `${problems ? `, ${plural(problems, 'image', 'images')} with problems` : ''}; see the summary at the top.`);
  }
}

function updateOverview(rebuildZip) {
  // The images in the page's order; a zip that holds images is told by them.
  const shown = [...items].filter((item) => !item.dropped && (item.section.dataset.state !== 'zip' || item.zipProblem) && item.section.isConnected)
    .sort((a, b) => (a.section.compareDocumentPosition(b.section) & Node.DOCUMENT_POSITION_FOLLOWING ? -1 : 1));
  showSummary(overview, shown, rebuildZip);
}

// ---------------------------------------------------------------------------------
// The work on one image, one job at a time

// A file over the limits is not read, nor taken as read: chosen again, it says so again.
function tooLarge(item) {
  byIdentity.delete(item.identity);
  settle(item, 'error', `This file is larger than the ${SIZE_LIMIT / MiB} MiB that the page reads from one image` +
    `${item.inZip ? '' : ` (or the ${ARCHIVE_FILE_LIMIT / MiB / 1024} GiB of an archive)`}; it was not read. ` +
    'The command-line programs d88cut, d88info and d88put read it.', true,
  `over ${SIZE_LIMIT / MiB} MiB: not read`);
}

async function examine(item) {
  setState(item, 'running', 'Reading the image…');
  const tables = await game;
  const found = await examineImage(item, item.blob, (text) => setState(item, 'running', text));
  if (found.tooLarge) return tooLarge(item);
  if (found.archive) return openArchive(item, found.archive);
  const { account: accountRun, report, cut } = found.runs;
  performance.mark('d88cut: programs run');  // for profiling: bench/web_bench.mjs reads these
  item.report = textOf(report.lines, 'out') + textOf(report.lines, 'err');
  const { account } = accountRun;
  if (!account || account.error || !account.disks) {
    const why = account && account.error && account.error !== 'not_d88'
      ? { message: `d88info: ${account.message || account.error}`, short: 'could not be read' }
      : found.kind && !found.kind.readable ? otherKindWhy(found.kind) : notImageWhy(item.name, item.size);
    if (item.inZip) {
      item.zip.notImages.push([item.path, found.kind && !found.kind.readable ? `not a D88 image: ${why.short}` : 'not a D88 image']);
      drop(item);
      return;
    }
    item.section.append(reportPart(item));
    item.written = 0;
    item.diskCount = 0;
    settle(item, 'not-image', why.message, true, why.short);
    return;
  }
  makeChoice(item, tables.kinds);
  item.account = account;
  const outcome = showCut(item, account, cut, tables, null);
  // A link past the disks and the files to the put, for the keyboard and the screen reader.
  const skip = el('a', { class: 'skip-put', href: `#${item.put.id}`, text: 'Skip to "Put files back"' });
  item.section.querySelector('h2').after(el('p', { class: 'skip' }, skip));
  item.section.append(item.disks, el('div', { class: 'diskno' },
    el('label', { for: item.select.id, text: 'Which game disk the first disk is (DiskNo.): ' }), item.select), item.messages, item.files, item.put);
  await linkFiles(item);
  performance.mark('d88cut: results shown');
  finished(item, outcome);
}

// The element with the focus stays where it was on the screen while the section above
// it changes.
function keepInView(node, change) {
  const focused = node.contains(document.activeElement) ? document.activeElement : null;
  const before = focused && focused.getBoundingClientRect().top;
  change();
  if (focused && focused.isConnected) window.scrollBy(0, focused.getBoundingClientRect().top - before);
}

async function recut(item) {
  setState(item, 'running', 'Cutting the files…');
  const tables = await game;
  const kind = kindOf(item, tables.kinds);
  const cut = (await runCut(item, item.blob, item.select.value)).cut;
  let outcome;
  keepInView(item.section, () => { outcome = showCut(item, item.account, cut, tables, kind); });
  await linkFiles(item);
  finished(item, outcome);
  // The files chosen to put back are checked again with the DiskNo. chosen.
  if (item.putChosen && item.putChosen.size > 0 && !item.rerunWaiting) await putJob(item);
}

// Done, unless the DiskNo. was changed again while this run went on.
function finished(item, outcome) {
  if (item.rerunWaiting) {
    setState(item, 'queued', 'Waiting to cut the files again…');
    item.outcome = { message: 'waiting to cut the files again', problem: false };
    closeOne(item);
    return;
  }
  settle(item, 'done', outcome.message, outcome.problem, outcome.short);
}

// An item that turned out to be no image of a zip leaves the page; its zip lists it.
function drop(item) {
  item.dropped = true;
  items.delete(item);
  keys.delete(item.key);
  item.section.remove();
  closeOne(item);
}

function enqueue(item, job) {
  queue = queue.then(async () => {
    if (!items.has(item)) return;
    await new Promise((resolve) => setTimeout(resolve, 0));  // let the page show the last image
    try {
      await job();
    } catch (error) {
      settle(item, 'error', `This file could not be handled: ${error && error.message ? error.message : error}`, true,
        'could not be handled');
    }
    if (!items.has(item)) item.revoke();
  });
}

// ---------------------------------------------------------------------------------
// Archives of images: each entry an image named ARCHIVE/PATH, in a section of its own
// behind the archive's; the entries that are no D88 image are listed in the archive's
// section, the damaged ones and those not read as problems.

function openArchive(item, archive) {
  const listed = [];
  const entries = [];
  for (const entry of archive.entries) {
    const path = entryName(entry);
    const why = entryWhy(entry);
    if (why) listed.push([path, why.why, why.problem]);
    else entries.push([path, entry.blob]);
  }
  item.zipState = { item, listed, notImages: [], open: entries.length, kind: archive.kind, notes: listingNotes(archive) };
  let after = item.section;
  const children = entries.map(([path, blob]) => {
    const child = newItem({ name: `${item.name}/${path}`, path, size: blob.size, blob, inZip: true, zip: item.zipState,
      lastModified: item.lastModified });
    child.batch = item.batch;
    item.batch.items.push(child);
    item.batch.open += 1;
    makeSection(child, after);
    after = child.section;
    return child;
  });
  for (const child of children) enqueue(child, () => examine(child));
  if (children.length === 0) {
    finishZip(item);
  } else {
    const message = `${archiveWords(archive.kind).a} of ${plural(entries.length + listed.length, 'entry', 'entries')}: its images follow.`;
    setState(item, 'zip', message);
    item.outcome = { message, problem: false };
    closeOne(item);
  }
}

// The words for an archive of a kind: "A zip", "This zip"; "An LZH archive", ...
function archiveWords(kind) {
  const word = kind === 'zip archive' ? 'zip' : kind;
  return { word, a: `${/^[AEIOUL]/.test(word) ? 'An' : 'A'} ${word}`, the: `This ${word}` };
}

function finishZip(item) {
  const zip = item.zipState;
  const images = zip.item.batch.items.filter((one) => one.zip === zip && !one.dropped);
  const rows = [...zip.listed, ...zip.notImages];
  const { message, problem, short } = showZip(item.section, images, rows, archiveWords(zip.kind), zip.notes);
  item.written = 0;
  item.diskCount = 0;
  item.zipFiles = null;
  if (images.length > 0) {
    // An archive that holds images is told by them, and in the summary by itself only
    // when it has problems of its own.
    item.zipProblem = problem;
    setState(item, 'zip', message, problem);
    item.outcome = { message, problem, short };
  } else if (item.section.dataset.state === 'running') {
    settle(item, 'not-image', message, true, short);
  } else {
    setState(item, 'not-image', message, true);
    item.outcome = { message, problem: true, short };
  }
}

// ---------------------------------------------------------------------------------
// Edited files put back into an image

// The files chosen for an image, by name: a later choice adds to the earlier ones, a
// file of the same name replacing its earlier copy (and said so); one over the size
// limit is not read. Each keeps the time it was last changed.
function choosePut(item, files) {
  if (files.length === 0) return;
  if (!item.putChosen) item.putChosen = new Map();
  if (!item.putForced) item.putForced = new Set();
  const replaced = [];
  for (const file of files) {
    if (item.putChosen.has(file.name)) {
      replaced.push(file.name);
      item.putForced.delete(file.name);
    }
    item.putChosen.set(file.name, file);
  }
  showChosen(item, item.putChosen, [...new Set(replaced)]);
  checkPut(item);
}

function checkPut(item) {
  if (item.putChosen.size === 0) {
    if (item.putUrl) URL.revokeObjectURL(item.putUrl);
    item.putUrl = null;
    item.putResult.replaceChildren();
    showPutState(item, 'idle', 'No edited file chosen.');
    return;
  }
  showPutState(item, 'queued', 'Waiting to check the files…');
  queue = queue.then(() => items.has(item) && putJob(item));
}

// A chosen file taken out again (every one for null); the others are checked again
// without it.
function removePut(item, name) {
  for (const one of name === null ? [...item.putChosen.keys()] : [name]) {
    item.putChosen.delete(one);
    item.putForced.delete(one);
  }
  showChosen(item, item.putChosen, []);
  checkPut(item);
  item.put.focus({ preventScroll: true });
}

// A file put all the same (d88put's -f): one taken as cut from an earlier image by its
// time, or one whose bytes the image too changed since the record.
function forcePut(item, name) {
  item.putForced.add(name);
  checkPut(item);
  item.put.focus({ preventScroll: true });
}

// Files dropped on the put area: the game's files and the record are edited files,
// anything else is opened as an image.
function dropOnPut(item, files) {
  const edited = files.filter((file) => isEditedName(file.name));
  if (edited.length > 0) choosePut(item, edited);
  const others = files.filter((file) => !edited.includes(file));
  if (others.length > 0) add(others);
}

const isEditedName = (name) => name === RECORD_NAME || isPlannedName(name, gameKinds);

async function putJob(item) {
  if (item.putChosen.size === 0) return;
  try {
    showPutState(item, 'running', 'Checking the files…');
    const tables = await game;
    const kind = kindOf(item, tables.kinds);
    const files = new Map();
    const tooLarge = [];
    for (const file of item.putChosen.values()) {
      if (file.size > SIZE_LIMIT) {
        tooLarge.push(file.name);
      } else if (file.name !== '' && file.name !== '.' && file.name !== '..' && !file.name.includes('/')) {
        files.set(file.name, { bytes: new Uint8Array(await file.arrayBuffer()), lastModified: file.lastModified });
      }
    }
    if (item.putUrl) URL.revokeObjectURL(item.putUrl);
    item.putUrl = null;
    const forced = [...item.putForced].filter((name) => files.has(name));
    const runs = await runPut(item, item.blob, files, item.select.value, forced);
    const { state, message, problem } = showPut(item, runs, { files, tooLarge, forced: new Set(forced) }, tables, kind);
    showPutState(item, state, message, problem);
    announce(`${item.key}: ${message}`);
  } catch (error) {
    const message = `The files could not be put back: ${error && error.message ? error.message : error}`;
    showPutState(item, 'error', message, true);
    announce(`${item.key}: ${message}`);
  }
}

// ---------------------------------------------------------------------------------
// Images chosen or dropped

function newItem(fields) {
  const item = { urls: [], ...fields };
  item.fsName = item.name.replace(/^.*\//, '').replace(/\0/g, '_');
  if (item.fsName === '' || item.fsName === '.' || item.fsName === '..') item.fsName = 'image.d88';
  item.revoke = () => {
    for (const url of item.urls) URL.revokeObjectURL(url);
    item.urls = [];
    if (item.putUrl) URL.revokeObjectURL(item.putUrl);
    item.putUrl = null;
  };
  items.add(item);
  return item;
}

function add(files) {
  const batch = { items: [], open: files.length };
  $('chosen').textContent = files.length === 1 ? `Chosen: ${files[0].name}` : files.length ? `${files.length} files chosen` : '';
  for (const file of files) {
    const item = newItem({ blob: file, name: file.name, size: file.size, lastModified: file.lastModified });
    item.batch = batch;
    batch.items.push(item);
    makeSection(item);
    const identity = `${file.name}\0${file.size}\0${file.lastModified}`;
    const earlier = byIdentity.get(identity);
    if (earlier) {
      settle(item, 'duplicate', 'This is the same file (same name, size and date) as an image above; it was not read again.', true,
        'the same file as an image above');
      item.status.append(' ', el('a', { href: `#${earlier.section.id}`, text: 'See its results there' }), '.');
    } else if (file.size > ARCHIVE_FILE_LIMIT) {
      tooLarge(item);
    } else {
      byIdentity.set(item.identity = identity, item);
      enqueue(item, () => examine(item));
    }
  }
  $('clear').disabled = items.size === 0;
  updateOverview(false);
  // The new section, or the summary of several, comes into view with the focus.
  const target = batch.items.length === 1 ? batch.items[0].section : overview.hidden ? batch.items[0] && batch.items[0].section : overview;
  if (target) {
    target.scrollIntoView({ block: 'start' });
    target.focus({ preventScroll: true });
  }
}

// Files dropped as images: those named as the game's files are edited files, offered
// to the put of the image in view (the one holding the focus, else the one across the
// middle of the window, else the last one shown), when there is one.
function takeFiles(files) {
  const edited = files.filter((file) => isEditedName(file.name));
  const shown = [...items].filter((item) => item.put && item.section.isConnected);
  const middle = window.innerHeight / 2;
  const inView = (item) => {
    const rect = item.section.getBoundingClientRect();
    return rect.top <= middle && rect.bottom >= middle;
  };
  const target = shown.find((item) => item.section.contains(document.activeElement)) || shown.find(inView) || shown[shown.length - 1];
  if (target && edited.length > 0) {
    choosePut(target, edited);
    target.put.scrollIntoView({ block: 'nearest' });
    files = files.filter((file) => !edited.includes(file));
  }
  if (files.length > 0) add(files);
}

$('images').addEventListener('change', (event) => {
  add([...event.target.files]);
  event.target.value = '';  // choosing the same file again is a change too
});
$('clear').addEventListener('click', () => {
  for (const item of items) item.revoke();
  items.clear();
  byIdentity.clear();
  keys.clear();
  results.replaceChildren();
  updateOverview(true);
  $('clear').disabled = true;
  $('chosen').textContent = '';
  announce('All results removed.');
  $('images').focus();
});

// Images dropped anywhere on the page.
function carriesFiles(event) {
  return event.dataTransfer && [...event.dataTransfer.types].includes('Files');
}
document.addEventListener('dragover', (event) => {
  if (!carriesFiles(event)) return;
  event.preventDefault();
  event.dataTransfer.dropEffect = 'copy';
  document.body.classList.add('dragging');
});
document.addEventListener('dragleave', (event) => {
  if (event.relatedTarget === null) document.body.classList.remove('dragging');
});
document.addEventListener('drop', (event) => {
  document.body.classList.remove('dragging');
  if (!carriesFiles(event)) return;
  event.preventDefault();
  takeFiles([...event.dataTransfer.files]);
});
