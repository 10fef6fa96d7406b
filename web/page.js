// SPDX-License-Identifier: MIT
// The page: hands each chosen image to the entry points of d88cut, d88info and d88put,
// compiled to WebAssembly (createD88Cut, from the Emscripten module inlined before this
// script), and shows what they wrote. It reads no byte of an image itself: what it tells
// of an image comes from d88info's account as data, d88cut's output and the files it
// wrote; the names of the disks and the words of the messages come from the module. Of
// a zip it reads the entries, and hands each one over as an image of its own. Edited
// files go back into an image through d88put, which checks them and writes the new
// image.
'use strict';
(() => {
  // Over this size a file is not read: the largest images, 64 disks of the largest kind,
  // are about 80 MiB. A zip's entries are held to the same size each, and to ZIP_LIMIT
  // together.
  const SIZE_LIMIT = 128 * 1024 * 1024;
  const ZIP_LIMIT = 512 * 1024 * 1024;
  // A zip is fed to the inflater in pieces of this size, so that an entry that inflates
  // past its limit is stopped after at most about a thousand times as much.
  const ZIP_PIECE = 32 * 1024;

  // The zip stores the files as they are: they are small, and the zip is made at once.
  const ZIP_OPTIONS = { level: 0 };

  // The command line's DiskNo.: the game disk that the image's first disk is taken as.
  const NO_DISK_NUMBER = 'none: every disk as it is recognised';

  // d88cut writes Shift_JIS; d88info writes UTF-8.
  const shiftJis = new TextDecoder('shift_jis');
  const utf8 = new TextDecoder('utf-8');

  // Why d88cut skips a disk, why a planned file is not written or written in part, and
  // what d88info finds wrong with a disk header, in the words of d88info's account.
  const SKIP_REASONS = {
    no_probe_matched: 'no probe matched',
    bad_kind_byte: "the map disk's kind byte names no game disk",
    read_error: 'a probe sector could not be read',
    not_first_disk: 'not read: a DiskNo. names the first disk only',
  };
  const FILE_REASONS = {
    first_sector_missing: 'its first sector is not on the disk',
    first_sector_short: 'its first sector is shorter than its record says',
    read_error: 'reading the image failed in its sectors',
    sector_missing: 'sectors missing',
    sector_short: 'sectors short',
  };
  const IMPLAUSIBLE = {
    media_type: 'media type',
    write_protect: 'write-protect byte',
    size_below_header: 'disk size below a header',
    size_beyond_floppy: 'disk size beyond a floppy',
    no_track_inside: 'no track inside the disk',
  };

  // From the module, asked of an instance of its own when the page starts: the game's
  // disks (the DiskNo., the English name, the files of its plan) and d88cut's messages,
  // each a pattern of its text with what it means.
  const game = createD88Cut({ stdin: () => null, stdout: () => {}, stderr: () => {} }).then((instance) => {
    const rows = (name) => instance.ccall(name, 'string', [], []).split('\n').filter((line) => line !== '')
      .map((line) => line.split('\t'));
    const pattern = (text) => new RegExp(`^${text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&').replace('%s', '(.*)')}$`);
    const kinds = rows('WebDiskKinds').map(([number, name, message, meaning, files]) =>
      ({ number, name, files: files ? files.split(' ') : [], message: { word: 'recognised', pattern: pattern(message), meaning } }));
    const messages = rows('WebMessages').map(([word, text, meaning]) => ({ word, pattern: pattern(text), meaning }));
    return { kinds, messages: messages.concat(kinds.map((kind) => kind.message)) };
  });

  const $ = (id) => document.getElementById(id);
  const results = $('results');
  const overview = $('overview');
  const items = new Set();
  const byIdentity = new Map();  // name, size and date -> the item shown for that file
  const keys = new Set();        // the sections' data-image, each once
  let nextId = 1;
  let queue = Promise.resolve();
  let allUrl = null;

  function el(tag, attributes, ...children) {
    const node = document.createElement(tag);
    for (const [key, value] of Object.entries(attributes || {})) {
      if (key === 'class') node.className = value;
      else if (key === 'text') node.textContent = value;
      else node.setAttribute(key, value);
    }
    node.append(...children);
    return node;
  }

  const bytesText = (count) => `${count.toLocaleString('en')} ${count === 1 ? 'byte' : 'bytes'}`;
  const plural = (count, one, many) => `${count} ${count === 1 ? one : many}`;
  const sentence = (text) => `${text[0].toUpperCase()}${text.slice(1)}`;
  const list = (words) => words.length < 2 ? words.join('') : `${words.slice(0, -1).join(', ')} and ${words[words.length - 1]}`;

  // A name in Japanese is marked as such, for its reading and its font.
  function nameNode(text) {
    const node = el('span', { class: 'name', text });
    if (/[^\x00-\x7f]/.test(text)) node.lang = 'ja';
    return node;
  }

  // The programs' runs on one image, in a module instance of their own that is then
  // left to the garbage collector with all its memory: d88info's account as data and
  // its report as text when asked for, then d88cut with the DiskNo. chosen. The image is
  // written into the instance's in-memory file system as /image/NAME; d88info runs in
  // /image, d88cut in the empty directory /out, whose files are read back. The programs
  // keep their state apart (each its own reader and buffers), and d88cut runs once per
  // instance, with its state as the module starts. Standard output and standard error
  // come byte by byte, not through Emscripten's UTF-8 line printer; both are kept as raw
  // lines in the order written.
  async function openInstance() {
    let lines = [];
    const pending = { out: [], err: [] };
    const sink = (stream) => (byte) => {
      pending[stream].push(byte & 0xff);
      if ((byte & 0xff) === 10) {
        lines.push({ stream, bytes: Uint8Array.from(pending[stream]) });
        pending[stream] = [];
      }
    };
    const finish = (status) => {
      for (const stream of ['out', 'err']) {
        if (pending[stream].length > 0) lines.push({ stream, bytes: Uint8Array.from(pending[stream]) });
        pending[stream] = [];
      }
      const result = { status, lines };
      lines = [];
      return result;
    };
    const instance = await createD88Cut({ stdin: () => null, stdout: sink('out'), stderr: sink('err') });
    return { instance, finish };
  }

  async function runTools(item, image, { info, diskNo }) {
    const [{ instance, finish }, imageBytes] = await Promise.all([openInstance(), image]);
    const fs = instance.FS;
    fs.mkdir('/image');
    fs.writeFile(`/image/${item.fsName}`, imageBytes, { canOwn: true });
    fs.mkdir('/out');
    const runs = {};
    const runInfo = (entry) => finish(instance.ccall(entry, 'number', ['string'], [item.fsName]));
    if (info) {
      fs.chdir('/image');
      runs.account = runInfo('WebRunD88InfoJson');
      runs.report = runInfo('WebRunD88Info');
    }
    fs.chdir('/out');
    runs.cut = finish(instance.ccall('WebRunD88Cut', 'number', ['string', 'string'],
      [`/image/${item.fsName}`, diskNo]));
    runs.cut.files = new Map();
    for (const name of fs.readdir('/out')) {
      if (name !== '.' && name !== '..') runs.cut.files.set(name, fs.readFile(`/out/${name}`));
    }
    return runs;
  }

  // d88put on one image and the files chosen for it, in a module instance of its own
  // for each run, as d88cut runs: the image is /image/NAME, the files stand in the
  // current directory /put. `d88put -n` checks them; when it would write, `d88put IMAGE
  // /new/NEW` runs in a fresh instance, and the new image is read back.
  async function runPut(item, files, diskNo) {
    const imageBytes = await readImage(item);
    const run = async (newName) => {
      const { instance, finish } = await openInstance();
      const fs = instance.FS;
      fs.mkdir('/image');
      fs.writeFile(`/image/${item.fsName}`, imageBytes);
      // Until the chosen files' own times are passed in: the image older than any of them.
      fs.utime(`/image/${item.fsName}`, 0, 0);
      fs.mkdir('/put');
      for (const [name, bytes] of files) fs.writeFile(`/put/${name}`, bytes);
      fs.mkdir('/new');
      fs.chdir('/put');
      const result = finish(instance.ccall('WebRunD88Put', 'number', ['string', 'string', 'string'],
        [`/image/${item.fsName}`, newName ? `/new/${newName}` : '', diskNo]));
      if (newName && result.status === 0) result.image = fs.readFile(`/new/${newName}`);
      return result;
    };
    const check = await run('');
    return { check, put: check.status === 0 ? await run('new.d88') : null };
  }

  function text(lines, stream, decoder) {
    return lines.filter((line) => line.stream === stream).map((line) => decoder.decode(line.bytes)).join('');
  }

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

  // The DiskNo. choice of an image, made once its disks are known to be a D88 image's.
  function makeChoice(item, kinds) {
    item.select = el('select', { id: `${item.section.id}-diskno` }, el('option', { value: '', text: NO_DISK_NUMBER }),
      ...kinds.map(({ number, name }) => el('option', { value: number, text: `${number}: ${name}` })));
    // Stepping through the choices with the arrow keys changes it at every step: one
    // run waits at a time, and it takes the choice made when it starts.
    item.select.addEventListener('change', () => {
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
    makePutPart(item);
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
  // end, and the overview follows.
  // `short` says a problem in the few words of the overview.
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
    const shown = batch.items.filter((one) => items.has(one) && !one.dropped && one.section.dataset.state !== 'zip');
    if (shown.length === 1) {
      announce(`${shown[0].key}: ${shown[0].outcome.message}`);
    } else if (shown.length > 1) {
      const written = shown.reduce((sum, one) => sum + (one.written || 0), 0);
      const problems = shown.filter((one) => one.outcome.problem || one.problems).length;
      announce(`${plural(shown.length, 'image', 'images')} done: ${plural(written, 'file', 'files')} written in all` +
        `${problems ? `, ${plural(problems, 'image', 'images')} with problems` : ''}; see the summary at the top.`);
    }
  }

  // The account of the image's disks from d88info's data, each disk's verdict at a
  // glance; a run of disks with the same verdict is one line. With a DiskNo., the first
  // disk is taken as that game disk and no other is read.
  function verdictOf(disk, kind) {
    if (kind) {
      return disk.index === 0
        ? { extracts: true, text: `taken as ${kind.name} (DiskNo. ${kind.number}), as chosen, whatever its signatures say` }
        : { extracts: false, text: SKIP_REASONS.not_first_disk };
    }
    const verdict = disk.verdict || {};
    if (verdict.action === 'extract') {
      return { extracts: true, text: `extracts it as ${verdict.kind_name} (DiskNo. ${verdict.kind})` };
    }
    const reason = SKIP_REASONS[verdict.reason] || verdict.reason || 'skipped';
    return { extracts: false, text: verdict.reason === 'not_first_disk' ? reason : `skips it: ${reason}` };
  }

  function diskName(disk) {
    if (disk.name !== null && disk.name !== undefined) return disk.name;
    const bytes = (disk.name_bytes || '').match(/../g) || [];
    return bytes.map((hex) => {
      const code = parseInt(hex, 16);
      return code >= 0x20 && code < 0x7f && code !== 0x5c ? String.fromCharCode(code) : `\\x${hex}`;
    }).join('');
  }

  function diskNotes(disk) {
    const notes = [];
    if (disk.implausible && disk.implausible.length > 0) {
      notes.push(`header implausible: ${disk.implausible.map((word) => IMPLAUSIBLE[word] || word).join(', ')}`);
    }
    if (disk.truncated_by > 0) notes.push(`truncated: ${bytesText(disk.truncated_by)} missing at the end of the file`);
    return notes;
  }

  function showDisks(item, account, kind) {
    const lines = [];
    for (const disk of account.disks) {
      const verdict = verdictOf(disk, kind);
      const name = verdict.extracts || !kind ? diskName(disk) : '';
      const notes = diskNotes(disk).join('; ');
      const last = lines[lines.length - 1];
      if (last && last.name === name && last.text === verdict.text && last.notes === notes) {
        last.to = disk.index;
      } else {
        lines.push({ from: disk.index, to: disk.index, name, notes, ...verdict });
      }
    }
    const shown = el('ul', { class: 'disks' }, ...lines.map((line) => el('li',
      { class: line.extracts ? 'extracts' : 'skips', 'data-disks': `${line.from}-${line.to}` },
      line.from === line.to ? `disk ${line.from}` : `disks ${line.from} to ${line.to}`,
      ...(line.name ? [', ', nameNode(line.name)] : []), ': ',
      el('span', { class: 'verdict', text: line.from === line.to ? line.text : line.text.replace(/^(extracts|skips) it\b/, '$1 each') }),
      ...(line.notes ? [el('span', { class: 'note', text: ` (${line.notes})` })] : []))));
    const parts = [el('h3', { text: 'Disks' }), shown];
    if (account.more_disks_unread) {
      parts.push(el('p', { class: 'problem more-disks', text: 'Only the first 64 disks were read: the image goes on behind them, and d88cut reads no more.' }));
    }
    if (account.read_error) parts.push(el('p', { class: 'problem', text: 'A read of the image failed: the account stops there.' }));
    parts.push(reportPart(item, kind));
    item.disks.replaceChildren(...parts);
  }

  // d88info's full report, on demand; it wraps, as the page does.
  function reportPart(item, kind) {
    return el('details', {}, el('summary', { text: `d88info's full report${kind ? ', as without a DiskNo.' : ''}` }),
      el('pre', { class: 'report', tabindex: '0', text: item.report }));
  }

  // What a message says, its %s filled in: a meaning that starts with the names of
  // what stands there ("NAME: SIZE / PLANNED: ...") has them replaced by the message's.
  function meaningOf(known, value) {
    if (/^disk_|^probe_/.test(known.word)) return `${sentence(known.meaning.replace(/\bdisk N\b/, `disk ${value}`))}.`;
    if (value === undefined || known.word === 'recognised') return `${sentence(known.meaning)}.`;
    return `${value}: ${known.meaning.replace(/^[A-Z][A-Z ,/]*: (?:[A-Z][A-Z ,/]*: )?/, '')}.`;
  }

  function messageList(shown, none) {
    return shown.length
      ? el('ul', { class: 'messages' }, ...shown.map(({ message, meaning }) => {
        const line = el('span', { class: 'text', text: message });
        if (/[^\x00-\x7f]/.test(message)) line.lang = 'ja';
        return el('li', {}, line, ...(meaning ? [el('span', { class: 'meaning', text: meaning })] : []));
      }))
      : el('p', { class: 'muted', text: none });
  }

  // d88cut's messages, each with its meaning, and the cuts they tell: a progress line
  // "cutting ... NAME" starts a cut of NAME, and a message about NAME belongs to its
  // latest cut.
  function readCut(result, messages) {
    const cuts = [];
    const latest = new Map();
    const shown = [];
    for (const line of result.lines) {
      const message = shiftJis.decode(line.bytes).replace(/\r?\n$/, '');
      if (line.stream === 'out') {
        const progress = /^cutting \.\.\. (.*)$/.exec(message);
        if (progress) {
          const cut = { name: progress[1], marks: new Set(), failed: false };
          cuts.push(cut);
          latest.set(cut.name, cut);
          continue;
        }
      }
      let meaning = '';
      for (const known of messages) {
        const match = known.pattern.exec(message);
        if (!match) continue;
        const value = match[1];
        meaning = meaningOf(known, value);
        const cut = value !== undefined ? latest.get(value) : undefined;
        if (cut && known.word === 'unreadable_sectors') cut.marks.add('read only in part');
        if (cut && known.word === 'error_marked_sectors') cut.marks.add('from error-marked sectors');
        if (cut && (known.word === 'write_failed' || known.word === 'run_read_failed')) cut.failed = known.meaning;
        break;
      }
      shown.push({ message, meaning });
    }
    return { cuts, shown };
  }

  // The planned files, each with its disk: from d88info's account of the extracted disks,
  // or with a DiskNo. the plan of that game disk on the first disk. Each written one is
  // paired with d88cut's cut of it; where several disks yield one name, the last one
  // written remains.
  function planRows(account, kind, cuts) {
    let planned;
    if (kind) {
      const first = account.disks[0];
      const same = first && first.verdict && first.verdict.action === 'extract' && String(first.verdict.kind) === kind.number;
      planned = same ? first.files.map((file) => ({ disk: 0, ...file }))
        : kind.files.map((name) => ({ disk: 0, name, outcome: null }));
    } else {
      planned = account.disks.filter((disk) => disk.verdict && disk.verdict.action === 'extract')
        .flatMap((disk) => disk.files.map((file) => ({ disk: disk.index, ...file })));
    }
    const waiting = new Map();
    for (const cut of cuts) {
      if (!waiting.has(cut.name)) waiting.set(cut.name, []);
      waiting.get(cut.name).push(cut);
    }
    const rows = planned.map((file) => {
      const row = { name: file.name, disk: file.disk, cut: null, reason: '' };
      const queued = waiting.get(file.name) || [];
      if (file.outcome !== 'not_written' && queued.length > 0) row.cut = queued.shift();
      else row.reason = file.outcome === 'not_written' ? FILE_REASONS[file.reason] || file.reason || ''
        : kind ? 'its first sector is not on the disk, or shorter than its record says' : 'd88cut did not cut it';
      return row;
    });
    for (const [name, left] of waiting) {
      for (const cut of left) rows.push({ name, disk: null, cut, reason: '' });
    }
    const survivor = new Map();
    for (const row of rows) if (row.cut && !row.cut.failed) survivor.set(row.name, row);
    for (const row of rows) {
      if (!row.cut) row.outcome = 'not_written';
      else if (row.cut.failed) { row.outcome = 'not_written'; row.reason = row.cut.failed; }
      else if (survivor.get(row.name) === row) row.outcome = 'written';
      else { row.outcome = 'replaced'; row.reason = `replaced by the ${row.name} of disk ${survivor.get(row.name).disk}`; }
    }
    return rows;
  }

  function showCut(item, account, result, kinds, messages) {
    const kind = item.select.value !== '' ? kinds.find((one) => one.number === item.select.value) : null;
    showDisks(item, account, kind);
    const { cuts, shown } = readCut(result, messages);
    item.messages.replaceChildren(el('h3', { text: 'Messages' }), messageList(shown, 'd88cut wrote no message.'));

    const rows = planRows(account, kind, cuts);
    revoke(item);
    const written = rows.filter((row) => row.outcome === 'written' && result.files.has(row.name));
    // One blob holds every file, and each link points at its slice: the browser
    // registers the bytes once, not once per file.
    const all = new Blob(written.map((row) => result.files.get(row.name)));
    let offset = 0;
    const links = new Map();
    for (const row of written) {
      const bytes = result.files.get(row.name);
      const url = URL.createObjectURL(all.slice(offset, offset + bytes.length, 'application/octet-stream'));
      offset += bytes.length;
      item.urls.push(url);
      links.set(row, url);
    }
    const tableRows = rows.map((row) => {
      const url = links.get(row);
      const bytes = row.cut ? result.files.get(row.name) : null;
      const notes = row.cut && !row.cut.failed ? [...row.cut.marks] : [];
      const note = row.outcome === 'written' ? notes.join(', ')
        : row.outcome === 'replaced' ? row.reason : `not written${row.reason ? `: ${row.reason}` : ''}`;
      return el('tr', { 'data-outcome': row.outcome, ...(notes.length ? { 'data-marks': notes.join(', ') } : {}) },
        el('td', {}, url ? el('a', { href: url, download: row.name, text: row.name }) : row.name),
        el('td', { class: 'disk', text: row.disk === null ? '' : `disk ${row.disk}` }),
        el('td', { class: 'size', text: url && bytes ? bytesText(bytes.length) : '' }),
        el('td', { class: row.outcome === 'written' ? 'mark' : 'mark not-written', text: note }));
    });

    item.written = written.length;
    item.zipFiles = new Map(written.map((row) => [row.name, result.files.get(row.name)]));
    const notWritten = [...new Set(rows.filter((row) => row.outcome === 'not_written').map((row) => row.name))];
    const marked = written.filter((row) => row.cut.marks.size > 0).length;
    const files = [el('h3', { text: 'Files' })];
    if (written.length > 0) {
      const zipped = fflate.zipSync(Object.fromEntries(item.zipFiles), ZIP_OPTIONS);
      const zipUrl = URL.createObjectURL(new Blob([zipped], { type: 'application/zip' }));
      item.urls.push(zipUrl);
      const zipName = `${item.name.replace(/^.*\//, '')}${kind ? `-DiskNo${kind.number}` : ''}.zip`;
      files.push(el('p', {}, el('a', { class: 'zip', href: zipUrl, download: zipName,
        text: `Download all ${plural(written.length, 'file', 'files')} as ${zipName}` }),
        ` (${bytesText(zipped.length)})`));
    } else {
      files.push(el('p', { text: 'No file was written.' }));
    }
    if (rows.length > 0) {
      files.push(el('table', { class: 'files' },
        el('thead', {}, el('tr', {}, el('th', { text: 'File' }), el('th', { text: 'Disk' }),
          el('th', { class: 'size', text: 'Size' }), el('th', { text: 'Note' }))),
        el('tbody', {}, ...tableRows)));
    }
    item.files.replaceChildren(...files);

    let summary = written.length > 0 ? `${plural(written.length, 'file', 'files')} written` : 'no file was written';
    if (marked > 0) summary += `, ${marked} of them marked below`;
    if (notWritten.length > 0) summary += `; not written: ${list(notWritten)}`;
    if (account.more_disks_unread) summary += '; only the first 64 disks were read';
    if (kind) summary = `With DiskNo. ${kind.number}, disk 0 was taken as ${kind.name} and no other disk was read: ${summary}`;
    if (result.status !== 0) summary += `; d88cut ended with exit status ${result.status}, see its messages`;
    else if (written.length === 0 && rows.length === 0) summary += `: ${kind ? 'the first disk holds no file of that game disk' : 'no disk of the image was taken as a game disk'}`;
    item.problems = notWritten.length + marked + (account.more_disks_unread || result.status !== 0 ? 1 : 0);
    item.diskCount = account.disks.length;
    return { message: `${sentence(summary)}.`, problem: result.status !== 0 };
  }

  function revoke(item) {
    for (const url of item.urls) URL.revokeObjectURL(url);
    item.urls = [];
    if (item.putUrl) URL.revokeObjectURL(item.putUrl);
    item.putUrl = null;
  }

  // ---------------------------------------------------------------------------------
  // Edited files put back into an image

  // The new image is named after the image (a zip's entry by its base name).
  const patchedName = (item) => `${item.name.replace(/^.*\//, '').replace(/\.d88$/i, '') || 'image'}-patched.d88`;

  function makePutPart(item) {
    const id = `${item.section.id}-put`;
    const input = el('input', { type: 'file', id, multiple: '' });
    item.putStatus = el('p', { class: 'put-status muted', text: 'No file chosen yet.' });
    item.putResult = el('div', {});
    item.put = el('div', { class: 'put-part', 'data-state': 'idle' }, el('h3', { text: 'Put files back' }),
      el('p', {}, el('label', { for: id, text: 'Choose the edited files' }), ' ', input),
      el('p', { class: 'hint', text: `or drop them on this area. d88put checks each file against what d88cut cuts from ` +
        `this image and writes the changed bytes where d88cut cut them from, into ${patchedName(item)}.` }),
      item.putStatus, item.putResult);
    input.addEventListener('change', () => {
      choosePut(item, [...input.files]);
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
      choosePut(item, [...event.dataTransfer.files]);
    });
  }

  // The files chosen for an image, by name: a later one of the same name replaces an
  // earlier; one over the size limit is not read.
  function choosePut(item, files) {
    if (files.length === 0) return;
    item.putChosen = files.filter((file) => file.size <= SIZE_LIMIT);
    item.putTooLarge = files.filter((file) => file.size > SIZE_LIMIT).map((file) => file.name);
    item.put.dataset.state = 'queued';
    item.putStatus.textContent = 'Waiting to check the files…';
    queue = queue.then(() => items.has(item) && putJob(item));
  }

  async function putJob(item) {
    try {
      await putBack(item);
    } catch (error) {
      showPut(item, 'error', `The files could not be put back: ${error && error.message ? error.message : error}`, true);
    }
  }

  function showPut(item, state, message, problem) {
    item.put.dataset.state = state;
    item.putStatus.textContent = message;
    item.putStatus.className = `put-status${problem ? ' problem' : ''}`;
    announce(`${item.key}: ${message}`);
  }

  // d88put's -n listing, one line per planned file: "STATE ... NAME (DETAIL)".
  function readListing(result) {
    return result.lines.filter((line) => line.stream === 'out').map((line) => shiftJis.decode(line.bytes).replace(/\r?\n$/, ''))
      .map((line) => /^(\w+) \.\.\. (\S+)(?: \((.*)\))?$/.exec(line)).filter(Boolean)
      .map(([, state, name, detail]) => ({ state, name, detail: detail || '' }));
  }

  async function putBack(item) {
    item.put.dataset.state = 'running';
    item.putStatus.textContent = 'Checking the files…';
    const { messages } = await game;
    const files = new Map();
    for (const file of item.putChosen) {
      if (file.name !== '' && file.name !== '.' && file.name !== '..' && !file.name.includes('/')) {
        files.set(file.name, new Uint8Array(await file.arrayBuffer()));
      }
    }
    const diskNo = item.select.value;
    const { check, put } = await runPut(item, files, diskNo);
    const listing = readListing(check);
    const planned = new Set(listing.map((row) => row.name));
    const ignored = [...files.keys()].filter((name) => !planned.has(name)).concat(item.putTooLarge);
    const shown = (result) => result.lines.filter((line) => line.stream === 'err').map((line) => {
      const message = shiftJis.decode(line.bytes).replace(/\r?\n$/, '');
      const known = messages.find((one) => one.pattern.test(message));
      return { message, meaning: known ? meaningOf(known, known.pattern.exec(message)[1]) : '' };
    });
    const said = shown(check).concat(put ? shown(put) : []);
    if (item.putUrl) URL.revokeObjectURL(item.putUrl);
    item.putUrl = null;
    const parts = [];
    if (listing.length > 0) {
      parts.push(el('table', { class: 'files put-check' },
        el('thead', {}, el('tr', {}, el('th', { text: 'File' }), el('th', { text: "d88put's check" }))),
        el('tbody', {}, ...listing.map((row) => el('tr', { 'data-state': row.state },
          el('td', { text: row.name }),
          el('td', { class: row.state === 'refused' ? 'problem' : row.state === 'changed' ? 'mark' : '',
            text: `${row.state}${row.detail ? ` (${row.detail})` : ''}` }))))));
    }
    if (ignored.length > 0) {
      parts.push(el('p', { class: 'muted put-ignored', text: `Left out, not files that d88cut cuts from this image${
        item.putTooLarge.length ? ' or over the size limit' : ''}: ${ignored.join(', ')}.` }));
    }
    parts.push(el('h4', { text: "d88put's messages" }), messageList(said, 'd88put wrote no message.'));
    const count = (state) => listing.filter((row) => row.state === state).length;
    const name = patchedName(item);
    const withDiskNo = diskNo ? `With DiskNo. ${diskNo}: ` : '';
    if (put && put.status === 0 && put.image) {
      item.putUrl = URL.createObjectURL(new Blob([put.image], { type: 'application/octet-stream' }));
      parts.unshift(el('p', {}, el('a', { class: 'patched', href: item.putUrl, download: name, text: `Download ${name}` }),
        ` (${bytesText(put.image.length)})`));
      const changed = count('changed');
      item.putResult.replaceChildren(...parts);
      showPut(item, 'done', sentence(`${withDiskNo}${changed ? `${plural(changed, 'file', 'files')} changed` : 'no file changed'}, ` +
        `${count('unchanged')} unchanged${count('absent') ? `, ${count('absent')} absent` : ''}: ` +
        `${name} is ready${changed ? '' : ', the image as it was'}.`));
      return;
    }
    const refused = listing.filter((row) => row.state === 'refused').map((row) => row.name);
    item.putResult.replaceChildren(...parts);
    const why = refused.length ? `refused: ${list([...new Set(refused)])}`
      : ![...files.keys()].some((one) => planned.has(one)) ? 'none of the files chosen is one that d88cut cuts from this image'
        : `d88put ended with exit status ${(put || check).status}, see its messages`;
    showPut(item, 'refused', sentence(`${withDiskNo}nothing was put back, ${why}; there is no new image.`), true);
  }

  // ---------------------------------------------------------------------------------
  // The overview of several images, and one zip of all their files

  function updateOverview(rebuildZip) {
    // The images in the page's order; a zip that holds images is told by them.
    const shown = [...items].filter((item) => !item.dropped && item.section.dataset.state !== 'zip' && item.section.isConnected)
      .sort((a, b) => (a.section.compareDocumentPosition(b.section) & Node.DOCUMENT_POSITION_FOLLOWING ? -1 : 1));
    if (shown.length < 2) {
      overview.hidden = true;
      overview.replaceChildren();
      if (allUrl) URL.revokeObjectURL(allUrl);
      allUrl = null;
      return;
    }
    const rows = shown.map((item) => {
      const done = item.outcome && item.written !== undefined;
      const problems = !item.outcome ? 'waiting'
        : item.outcome.problem ? item.outcome.short || item.outcome.message
          : item.problems ? plural(item.problems, 'problem', 'problems') + ', see its section' : '';
      return el('tr', { 'data-image': item.key, ...(item.outcome && (item.outcome.problem || item.problems) ? { class: 'has-problems' } : {}) },
        el('td', {}, el('a', { href: `#${item.section.id}`, text: item.key })),
        el('td', { class: 'size', text: done ? String(item.diskCount) : '' }),
        el('td', { class: 'size', text: done ? String(item.written) : '' }),
        el('td', { text: problems }));
    });
    const parts = [el('h2', { id: 'overview-title', text: `Summary of ${plural(shown.length, 'image', 'images')}` })];
    const zipped = shown.filter((item) => item.zipFiles && item.zipFiles.size > 0);
    if (rebuildZip) {
      if (allUrl) URL.revokeObjectURL(allUrl);
      allUrl = null;
      if (zipped.length > 0) {
        const entries = {};
        for (const item of zipped) {
          for (const [name, bytes] of item.zipFiles) entries[`${item.key}/${name}`] = bytes;
        }
        allUrl = URL.createObjectURL(new Blob([fflate.zipSync(entries, ZIP_OPTIONS)], { type: 'application/zip' }));
      }
    }
    const files = zipped.reduce((sum, item) => sum + item.zipFiles.size, 0);
    if (allUrl) {
      parts.push(el('p', {}, el('a', { class: 'zip-all', href: allUrl, download: 'd88cut-images.zip',
        text: `Download the ${plural(files, 'file', 'files')} of all images as d88cut-images.zip` }), ', a folder for each image'));
    }
    parts.push(el('table', { class: 'overview' },
      el('thead', {}, el('tr', {}, el('th', { text: 'Image' }), el('th', { class: 'size', text: 'Disks' }),
        el('th', { class: 'size', text: 'Files written' }), el('th', { text: 'Problems' }))),
      el('tbody', {}, ...rows)));
    overview.replaceChildren(...parts);
    overview.hidden = false;
  }

  // ---------------------------------------------------------------------------------
  // The work on one image, one job at a time

  async function readImage(item) {
    return item.bytes ? item.bytes : new Uint8Array(await item.file.arrayBuffer());
  }

  const looksLikeZip = (bytes) => bytes.length >= 4 && bytes[0] === 0x50 && bytes[1] === 0x4b &&
    ((bytes[2] === 3 && bytes[3] === 4) || (bytes[2] === 5 && bytes[3] === 6));

  async function examine(item) {
    setState(item, 'running', 'Reading the image…');
    const bytes = await readImage(item);
    if (!item.inZip && looksLikeZip(bytes)) return openZip(item, bytes);
    const { kinds, messages } = await game;
    const { account: accountRun, report, cut } = await runTools(item, bytes, { info: true, diskNo: '' });
    performance.mark('d88cut: programs run');  // for profiling: bench/web_bench.mjs reads these
    item.report = text(report.lines, 'out', utf8) + text(report.lines, 'err', utf8);
    let account = null;
    try {
      account = JSON.parse(text(accountRun.lines, 'out', utf8));
    } catch (error) {
      account = null;
    }
    const notD88 = !account || account.error || account.not_d88 !== null && account.not_d88 !== undefined;
    if (notD88) {
      if (item.inZip) {
        item.zip.notImages.push(item);
        drop(item);
        return;
      }
      const said = account && account.message ? account.message.replace(/^.*?: not a D88 image /, '') : '';
      const why = item.size === 0 ? 'The file is empty: there is no image in it.'
        : account && account.error && account.error !== 'not_d88' ? `d88info: ${account.message || account.error}`
          : `This file is not a D88 image${said ? ` ${said}` : ''}.`;
      item.section.append(reportPart(item));
      item.written = 0;
      item.diskCount = 0;
      settle(item, 'not-image', why, true, item.size === 0 ? 'empty file' : 'not a D88 image');
      return;
    }
    makeChoice(item, kinds);
    item.account = account;
    const outcome = showCut(item, account, cut, kinds, messages);
    performance.mark('d88cut: results shown');
    item.section.append(item.disks, el('div', { class: 'diskno' },
      el('label', { for: item.select.id, text: 'DiskNo.: ' }), item.select), item.messages, item.files, item.put);
    finished(item, outcome);
  }

  async function recut(item) {
    setState(item, 'running', 'Cutting the files…');
    const { kinds, messages } = await game;
    const { cut } = await runTools(item, readImage(item), { info: false, diskNo: item.select.value });
    finished(item, showCut(item, item.account, cut, kinds, messages));
    // The files chosen to put back are checked again with the DiskNo. chosen.
    if (item.putChosen && !item.rerunWaiting) await putJob(item);
  }

  // Done, unless the DiskNo. was changed again while this run went on.
  function finished(item, outcome) {
    if (item.rerunWaiting) {
      setState(item, 'queued', 'Waiting to cut the files again…');
      item.outcome = { message: 'waiting to cut the files again', problem: false };
      closeOne(item);
      return;
    }
    settle(item, 'done', outcome.message, outcome.problem);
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
      if (!items.has(item)) revoke(item);
    });
  }

  // ---------------------------------------------------------------------------------
  // Zips of images

  // Opens a zip: each entry within the limits is inflated and handed over as an image
  // named ZIP/PATH, in a section of its own behind the zip's; a zip inside it is listed,
  // not opened. The entries that are no D88 image are listed in the zip's section.
  function openZip(item, bytes) {
    const listed = [];   // entries not handed over, with why
    const entries = [];
    let total = 0;
    let declared = 0;
    const unzip = new fflate.Unzip((file) => {
      if (file.name.endsWith('/')) return;
      if (/\.zip$/i.test(file.name)) { listed.push([file.name, 'a zip inside the zip: not opened']); return; }
      if (file.originalSize !== undefined && file.originalSize > SIZE_LIMIT) {
        listed.push([file.name, `declared as ${bytesText(file.originalSize)}, over the ${SIZE_LIMIT / 1048576} MiB limit: not opened`]);
        return;
      }
      if (file.originalSize !== undefined) declared += file.originalSize;
      if (declared > ZIP_LIMIT || total > ZIP_LIMIT) {
        listed.push([file.name, `the zip's entries together pass ${ZIP_LIMIT / 1048576} MiB: not opened`]);
        return;
      }
      const chunks = [];
      let size = 0;
      file.ondata = (error, chunk, final) => {
        if (error) { listed.push([file.name, `could not be inflated: ${error.message}`]); return; }
        size += chunk.length;
        total += chunk.length;
        if (size > SIZE_LIMIT || total > ZIP_LIMIT) {
          file.terminate();
          listed.push([file.name, size > SIZE_LIMIT ? `inflates past the ${SIZE_LIMIT / 1048576} MiB limit: not opened`
            : `the zip's entries together pass ${ZIP_LIMIT / 1048576} MiB: not opened`]);
          chunks.length = 0;
          return;
        }
        chunks.push(chunk);
        if (final) {
          // A copy of its own: a stored entry's piece is a view of the whole zip.
          const whole = new Uint8Array(size);
          chunks.reduce((at, piece) => (whole.set(piece, at), at + piece.length), 0);
          if (looksLikeZip(whole)) listed.push([file.name, 'a zip inside the zip: not opened']);
          else if (size === 0) listed.push([file.name, 'empty']);
          else entries.push([file.name, whole]);
        }
      };
      file.start();
    });
    unzip.register(fflate.UnzipInflate);
    for (let at = 0; at < bytes.length; at += ZIP_PIECE) {
      unzip.push(bytes.subarray(at, Math.min(at + ZIP_PIECE, bytes.length)), at + ZIP_PIECE >= bytes.length);
    }
    if (bytes.length === 0) unzip.push(bytes, true);
    item.zipState = { item, listed, notImages: [], open: entries.length };
    item.bytes = null;
    let after = item.section;
    const children = entries.map(([path, whole]) => {
      const child = newItem({ name: `${item.name}/${path}`, size: whole.length, bytes: whole, inZip: true, zip: item.zipState });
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
      const message = `A zip of ${plural(entries.length + listed.length, 'entry', 'entries')}: its images follow.`;
      setState(item, 'zip', message);
      item.outcome = { message, problem: false };
      closeOne(item);
    }
  }

  function finishZip(item) {
    const zip = item.zipState;
    const images = zip.item.batch.items.filter((one) => one.zip === zip && !one.dropped);
    const rows = [...zip.listed, ...zip.notImages.map((one) => [one.name.slice(item.name.length + 1), 'not a D88 image'])];
    const parts = [];
    if (images.length > 0) {
      parts.push(el('p', { text: `Its ${plural(images.length, 'D88 image is', 'D88 images are')} shown below, each in a section of its own:` }),
        el('ul', { class: 'zip-images' }, ...images.map((one) => el('li', {}, el('a', { href: `#${one.section.id}`, text: one.key })))));
    }
    if (rows.length > 0) {
      parts.push(el('p', { text: 'Not handed over as images:' }),
        el('ul', { class: 'zip-others' }, ...rows.map(([path, why]) => el('li', {}, nameNode(path), `: ${why}`))));
    }
    item.section.append(...parts);
    item.written = 0;
    item.diskCount = 0;
    item.zipFiles = null;
    if (images.length > 0) {
      const message = `A zip holding ${plural(images.length, 'D88 image', 'D88 images')}, each in a section below.`;
      setState(item, 'zip', message);
      item.outcome = { message, problem: false };
    } else if (item.section.dataset.state === 'running') {
      settle(item, 'not-image', 'This zip holds no D88 image.', true, 'a zip without a D88 image');
    } else {
      setState(item, 'not-image', 'This zip holds no D88 image.', true);
      item.outcome = { message: 'This zip holds no D88 image.', problem: true, short: 'a zip without a D88 image' };
    }
  }

  // ---------------------------------------------------------------------------------
  // Images chosen or dropped

  function newItem(fields) {
    const item = { urls: [], ...fields };
    item.fsName = item.name.replace(/^.*\//, '').replace(/\0/g, '_');
    if (item.fsName === '' || item.fsName === '.' || item.fsName === '..') item.fsName = 'image.d88';
    items.add(item);
    return item;
  }

  function add(files) {
    const batch = { items: [], open: files.length };
    // The file input says "No file chosen" once it is emptied for the next choice.
    $('chosen').textContent = files.length === 1 ? `Chosen: ${files[0].name}` : files.length ? `${files.length} files chosen` : '';
    for (const file of files) {
      const item = newItem({ file, name: file.name, size: file.size });
      item.batch = batch;
      batch.items.push(item);
      makeSection(item);
      const identity = `${file.name}\0${file.size}\0${file.lastModified}`;
      const earlier = byIdentity.get(identity);
      if (earlier) {
        settle(item, 'duplicate', 'This is the same file (same name, size and date) as an image above; it was not read again.', true,
          'the same file as an image above');
        item.status.append(' ', el('a', { href: `#${earlier.section.id}`, text: 'See its results there' }), '.');
      } else if (file.size > SIZE_LIMIT) {
        settle(item, 'error', `This file is larger than the ${SIZE_LIMIT / 1048576} MiB that the page ` +
          'reads from one image; it was not read.', true, `over ${SIZE_LIMIT / 1048576} MiB: not read`);
      } else {
        byIdentity.set(identity, item);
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

  $('images').addEventListener('change', (event) => {
    add([...event.target.files]);
    event.target.value = '';  // choosing the same file again is a change too
  });
  $('clear').addEventListener('click', () => {
    for (const item of items) revoke(item);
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
  const carriesFiles = (event) => event.dataTransfer && [...event.dataTransfer.types].includes('Files');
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
    add([...event.dataTransfer.files]);
  });
})();
