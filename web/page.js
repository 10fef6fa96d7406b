// SPDX-License-Identifier: MIT
// The page: hands each chosen image to the command's and d88info's own entry points,
// compiled to WebAssembly (createD88Cut, from the Emscripten module inlined before this
// script), and shows what they wrote. It reads no byte of an image itself: all that it
// tells of an image comes from the two programs' output.
'use strict';
(() => {
  // Over this size a file is not read: the largest images, 64 disks of the largest kind,
  // are about 80 MiB.
  const SIZE_LIMIT = 128 * 1024 * 1024;

  // What each message of d88cut's standard error means, keyed by the message; a message
  // about one file is keyed by what follows its "NAME: ". `mark` is the note that the
  // file then gets in the list of files. The recognition messages join them once the
  // module has told the disks (see diskKinds).
  const MEANINGS = {
    'ファイルをオープンできません.': { text: 'The image cannot be opened.' },
    '読み込めないセクタがありました.': {
      text: 'Some sectors of NAME could not be read: the file was written with zeros in their place.',
      mark: 'read only in part',
    },
    'ファイルに書き込めません.': { text: 'NAME could not be written.' },
    'エラーのあるセクタがありました.': {
      text: 'NAME was cut from sectors that the image marks with a controller error (a CRC error, for instance).',
      mark: 'from error-marked sectors',
    },
  };

  // The zip stores the files as they are: they are small, and the zip is made at once.
  const ZIP_OPTIONS = { level: 0 };

  // The game's disks as the programs name them, asked of a module instance of their own
  // when the page starts: for each, its DiskNo. and English name, and its recognition
  // message with what it means.
  const diskKinds = createD88Cut({ stdin: () => null, stdout: () => {}, stderr: () => {} }).then((instance) =>
    instance.ccall('WebDiskKinds', 'string', [], []).split('\n').filter((line) => line !== '').map((line) => {
      const [number, name, message, meaning] = line.split('\t');
      MEANINGS[message] = { text: `${meaning[0].toUpperCase()}${meaning.slice(1)}.` };
      return { number, name };
    }));

  // The command line's DiskNo.: the game disk that the image's first disk is taken as.
  const NO_DISK_NUMBER = 'none: every disk as it is recognised';

  // d88cut writes Shift_JIS; d88info writes ASCII and the image's name as the page
  // passed it, in UTF-8.
  const shiftJis = new TextDecoder('shift_jis');
  const utf8 = new TextDecoder('utf-8');

  const $ = (id) => document.getElementById(id);
  const results = $('results');
  const items = new Set();
  const byIdentity = new Map();  // name, size and date -> the item shown for that file
  let nextId = 1;
  let queue = Promise.resolve();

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

  // The programs' runs on one image, in a module instance of their own that is then
  // left to the garbage collector with all its memory: d88info's report when asked for,
  // then d88cut with the DiskNo. chosen. The image is written into the instance's
  // in-memory file system as /image/NAME; d88info runs in /image, d88cut in the empty
  // directory /out, whose files are read back. The two keep their state apart (each
  // program its own reader and buffers), and d88cut runs once per instance, with its
  // state as the module starts. Standard output and standard error come byte by byte,
  // not through Emscripten's UTF-8 line printer; both are kept as raw lines in the order
  // written.
  async function runTools(item, image, { info, diskNo }) {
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
    const [instance, imageBytes] = await Promise.all([
      createD88Cut({ stdin: () => null, stdout: sink('out'), stderr: sink('err') }), image]);
    const fs = instance.FS;
    fs.mkdir('/image');
    fs.writeFile(`/image/${item.fsName}`, imageBytes, { canOwn: true });
    fs.mkdir('/out');
    const results = {};
    if (info) {
      fs.chdir('/image');
      results.info = finish(instance.ccall('WebRunD88Info', 'number', ['string'], [item.fsName]));
    }
    fs.chdir('/out');
    results.cut = finish(instance.ccall('WebRunD88Cut', 'number', ['string', 'string'],
      [`/image/${item.fsName}`, diskNo]));
    results.cut.files = new Map();
    for (const name of fs.readdir('/out')) {
      if (name !== '.' && name !== '..') results.cut.files.set(name, fs.readFile(`/out/${name}`));
    }
    return results;
  }

  function text(lines, stream, decoder) {
    return lines.filter((line) => line.stream === stream).map((line) => decoder.decode(line.bytes)).join('');
  }

  // ---------------------------------------------------------------------------------
  // One section per image

  function makeSection(item) {
    const id = `image-${nextId++}`;
    item.status = el('p', { class: 'status', text: 'Waiting for the images before it…' });
    item.select = el('select', { id: `${id}-diskno` }, el('option', { value: '', text: NO_DISK_NUMBER }));
    // Its runs wait for the disks (see enqueue), so the choices are there before them.
    diskKinds.then((kinds) => item.select.append(
      ...kinds.map(({ number, name }) => el('option', { value: number, text: `${number}: ${name}` }))), () => {});
    // Stepping through the choices with the arrow keys changes it at every step: one
    // run waits at a time, and it takes the choice made when it starts.
    item.select.addEventListener('change', () => {
      if (item.rerunWaiting) return;
      item.rerunWaiting = true;
      setState(item, 'queued', 'Waiting to cut the files again…');
      enqueue(item, () => {
        item.rerunWaiting = false;
        return recut(item);
      });
    });
    item.disks = el('div', { class: 'disks-part' });
    item.messages = el('div', { class: 'messages-part' });
    item.files = el('div', { class: 'files-part' });
    item.section = el('section', { class: 'image', id, 'data-image': item.file.name, 'data-state': 'queued',
      'aria-labelledby': `${id}-name` },
      el('h2', { id: `${id}-name`, text: item.file.name }),
      el('p', { class: 'muted', text: bytesText(item.file.size) }),
      item.status);
    results.append(item.section);
  }

  function setState(item, state, message, problem) {
    item.section.dataset.state = state;
    item.status.textContent = message;
    item.status.classList.toggle('problem', Boolean(problem));
  }

  function announce(item, message) {
    $('announce').textContent = `${item.file.name}: ${message}`;
  }

  // The disks as d88info reports them: at a glance, each disk's number, name and what
  // d88cut does with it, taken from the report's "disk N", "name:" and "d88cut:" lines;
  // the whole report on demand.
  function showDisks(item, info) {
    const report = text(info.lines, 'out', utf8);
    const errors = text(info.lines, 'err', utf8);
    const list = el('ul', { class: 'disks' });
    item.diskCount = 0;
    item.tracklessDisks = 0;
    for (const block of report.split(/\n(?=disk \d+\n)/).filter((b) => /^disk \d+\n/.test(b))) {
      const number = /^disk (\d+)/.exec(block)[1];
      const name = (/^ {2}name: (.*)$/m.exec(block) || [])[1];
      const verdict = (/^ {2}d88cut: (.*)$/m.exec(block) || [])[1] || '';
      list.append(el('li', { class: verdict.startsWith('extracts') ? 'extracts' : 'skips' },
        `disk ${number}${name ? `, ${name}` : ''}: `, el('span', { class: 'verdict', text: verdict })));
      item.diskCount += 1;
      if (/^ {2}tracks: none stored$/m.test(block)) item.tracklessDisks += 1;
    }
    const parts = [el('h3', { text: 'Disks' })];
    if (item.file.size === 0) {
      parts.push(el('p', { text: 'The file is empty: there is no image in it.' }));
    } else if (info.status !== 0) {
      parts.push(el('p', { class: 'problem', text: `d88info: ${errors.trim() || `exit status ${info.status}`}` }));
    } else if (item.diskCount === 0) {
      parts.push(el('p', { text: 'd88info finds no disk in this file: it is no D88 image, or its first disk header is damaged.' }));
    } else {
      parts.push(list);
    }
    parts.push(el('details', {}, el('summary', { text: "d88info's full report" }),
      el('pre', { class: 'report', tabindex: '0', text: report + errors })));
    item.disks.replaceChildren(...parts);
  }

  // d88cut's messages with their meaning, and the files it wrote. A progress line
  // "cutting ... NAME" starts a new cut of NAME, which replaces any earlier file of that
  // name; a message about NAME marks its latest cut.
  function showCut(item, result) {
    const marks = new Map();
    const order = [];
    const messages = el('ul', { class: 'messages' });
    for (const line of result.lines) {
      const message = shiftJis.decode(line.bytes).replace(/\r?\n$/, '');
      if (line.stream === 'out') {
        const progress = /^cutting \.\.\. (.*)$/.exec(message);
        if (progress) {
          if (!order.includes(progress[1])) order.push(progress[1]);
          marks.set(progress[1], new Set());
          continue;
        }
      }
      let meaning = MEANINGS[message];
      let name = null;
      const colon = message.indexOf(': ');
      if (!meaning && colon > 0 && MEANINGS[message.slice(colon + 2)]) {
        name = message.slice(0, colon);
        meaning = MEANINGS[message.slice(colon + 2)];
        if (meaning.mark) {
          if (!marks.has(name)) marks.set(name, new Set());
          marks.get(name).add(meaning.mark);
        }
      }
      const shown = el('span', { class: 'text', text: message });
      if (/[^\x00-\x7f]/.test(message)) shown.lang = 'ja';
      messages.append(el('li', {}, shown,
        ...(meaning ? [el('span', { class: 'meaning', text: meaning.text.replace('NAME', name) })] : [])));
    }

    const names = order.filter((name) => result.files.has(name))
      .concat([...result.files.keys()].filter((name) => !order.includes(name)).sort());
    revoke(item);
    // One blob holds every file, and each link points at its slice: the browser
    // registers the bytes once, not once per file.
    const all = new Blob(names.map((name) => result.files.get(name)));
    let offset = 0;
    const rows = names.map((name) => {
      const bytes = result.files.get(name);
      const url = URL.createObjectURL(all.slice(offset, offset + bytes.length, 'application/octet-stream'));
      offset += bytes.length;
      item.urls.push(url);
      const notes = [...(marks.get(name) || [])];
      return el('tr', notes.length ? { 'data-marks': notes.join(', ') } : {},
        el('td', {}, el('a', { href: url, download: name, text: name })),
        el('td', { class: 'size', text: bytesText(bytes.length) }),
        el('td', { class: 'mark', text: notes.join(', ') }));
    });

    item.messages.replaceChildren(el('h3', { text: 'Messages' }),
      messages.childElementCount ? messages : el('p', { class: 'muted', text: 'd88cut wrote no message.' }));
    const files = [el('h3', { text: 'Files' })];
    if (names.length > 0) {
      const zipped = fflate.zipSync(Object.fromEntries(names.map((name) => [name, result.files.get(name)])), ZIP_OPTIONS);
      const zipUrl = URL.createObjectURL(new Blob([zipped], { type: 'application/zip' }));
      item.urls.push(zipUrl);
      const zipName = `${item.file.name}.zip`;
      files.push(el('p', {}, el('a', { class: 'zip', href: zipUrl, download: zipName,
        text: `Download all ${plural(names.length, 'file', 'files')} as ${zipName}` }),
        ` (${bytesText(zipped.length)})`));
      files.push(el('table', { class: 'files' },
        el('thead', {}, el('tr', {}, el('th', { text: 'File' }), el('th', { class: 'size', text: 'Size' }),
          el('th', { text: 'Note' }))),
        el('tbody', {}, ...rows)));
    } else {
      files.push(el('p', { text: 'No file was written.' }));
    }
    item.files.replaceChildren(...files);

    const partial = names.filter((name) => (marks.get(name) || new Set()).size > 0).length;
    let summary = names.length > 0 ? `${plural(names.length, 'file', 'files')} written` : 'No file was written';
    if (item.select.value !== '') {
      summary = `With DiskNo. ${item.select.value}, the first disk only: ${summary[0].toLowerCase()}${summary.slice(1)}`;
    }
    if (partial > 0) summary += `, ${partial} of them marked below`;
    if (result.status !== 0) summary += `; d88cut ended with exit status ${result.status}, see its messages`;
    else if (names.length === 0) summary += `: ${whyNoFile(item)}`;
    return `${summary}.`;
  }

  // Why nothing was cut, as far as d88info's report tells.
  function whyNoFile(item) {
    if (item.file.size === 0) return 'the file is empty';
    if (item.diskCount === 0) return 'd88info finds no D88 image in it';
    if (item.tracklessDisks === item.diskCount) {
      return 'no disk of this file holds a single track: it is no D88 image, or a badly damaged one';
    }
    if (item.select.value !== '') return 'the first disk holds no file of that game disk';
    return 'no disk of the image was taken as a game disk';
  }

  function revoke(item) {
    for (const url of item.urls) URL.revokeObjectURL(url);
    item.urls = [];
  }

  // ---------------------------------------------------------------------------------
  // The work on one image, one job at a time

  async function readImage(item) {
    return new Uint8Array(await item.file.arrayBuffer());
  }

  async function examine(item) {
    setState(item, 'running', 'Reading the image…');
    // The file is read while the module instance starts.
    const { info, cut } = await runTools(item, readImage(item), { info: true, diskNo: item.select.value });
    performance.mark('d88cut: programs run');  // for profiling: bench/web_bench.mjs reads these
    showDisks(item, info);
    const summary = showCut(item, cut);
    performance.mark('d88cut: results shown');
    item.section.append(item.disks, el('div', { class: 'diskno' },
      el('label', { for: item.select.id, text: 'DiskNo.: ' }), item.select), item.messages, item.files);
    finished(item, summary);
  }

  async function recut(item) {
    setState(item, 'running', 'Cutting the files…');
    const { cut } = await runTools(item, readImage(item), { info: false, diskNo: item.select.value });
    finished(item, showCut(item, cut));
  }

  // Done, unless the DiskNo. was changed again while this run went on.
  function finished(item, summary) {
    if (item.rerunWaiting) {
      setState(item, 'queued', 'Waiting to cut the files again…');
      return;
    }
    setState(item, 'done', summary);
    announce(item, summary);
  }

  function enqueue(item, job) {
    queue = queue.then(async () => {
      if (!items.has(item)) return;
      await new Promise((resolve) => setTimeout(resolve, 0));  // let the page show the last image
      try {
        await diskKinds;
        await job();
      } catch (error) {
        setState(item, 'error', `This image could not be handled: ${error && error.message ? error.message : error}`, true);
        announce(item, 'could not be handled');
      }
      if (!items.has(item)) revoke(item);
    });
  }

  function add(files) {
    for (const file of files) {
      const item = { file, urls: [], fsName: file.name.replace(/[/\0]/g, '_') };
      if (item.fsName === '' || item.fsName === '.' || item.fsName === '..') item.fsName = 'image.d88';
      items.add(item);
      makeSection(item);
      const identity = `${file.name}\0${file.size}\0${file.lastModified}`;
      const earlier = byIdentity.get(identity);
      if (earlier) {
        setState(item, 'duplicate', 'This is the same file (same name, size and date) as an image above: ', true);
        item.status.append(el('a', { href: `#${earlier.section.id}`, text: 'see its results there' }), '.');
      } else if (file.size > SIZE_LIMIT) {
        setState(item, 'error', `This file is larger than the ${SIZE_LIMIT / 1048576} MiB that the page ` +
          'reads from one image; it was not read.', true);
      } else {
        byIdentity.set(identity, item);
        enqueue(item, () => examine(item));
      }
    }
    $('clear').disabled = items.size === 0;
  }

  $('images').addEventListener('change', (event) => {
    add([...event.target.files]);
    event.target.value = '';  // choosing the same file again is a change too
  });
  $('clear').addEventListener('click', () => {
    for (const item of items) revoke(item);
    items.clear();
    byIdentity.clear();
    results.replaceChildren();
    $('clear').disabled = true;
    $('announce').textContent = 'All results removed.';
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
