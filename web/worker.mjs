// SPDX-License-Identifier: MIT
// The page's worker: runs d88cut, d88info and d88put (createD88Cut, the Emscripten module
// that stands before this script in the worker's source) and opens zip, LZH and gzip
// archives with the programs' own archive reader, off the page's main thread. Each job
// gets a module instance of its own, left to the garbage collector with all its memory
// when the job is done; the programs keep their state apart, and each runs once per
// instance, with its state as the module starts. Standard output and standard error
// come byte by byte, both kept as raw lines in the order written.
//
// A job is a message { id, op, ... }; the answer is { id, result } or { id, error }, and
// a long job sends { id, progress } lines before it. Images come and go as Blobs, which
// pass between the threads without a copy.

// Over this size a file is read only when it is an archive; an archive over
// ARCHIVE_FILE_LIMIT is not read.
const SIZE_LIMIT = 128 * 1024 * 1024;
const ARCHIVE_FILE_LIMIT = 1024 * 1024 * 1024;
// The first bytes that tell a file's kind.
const HEAD_BYTES = 688;

// The module's wasm, carried gzipped in base64 (wasmGzip, which the page's build sets
// before this script), inflated once by the browser and handed to every instance.
const wasmBinary = (async () => {
  const text = atob(wasmGzip);
  const packed = new Uint8Array(text.length);
  for (let at = 0; at < text.length; at++) packed[at] = text.charCodeAt(at);
  const inflated = new Blob([packed]).stream().pipeThrough(new DecompressionStream('gzip'));
  return new Uint8Array(await new Response(inflated).arrayBuffer());
})();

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
  const instance = await createD88Cut({ wasmBinary: await wasmBinary, stdin: () => null, stdout: sink('out'), stderr: sink('err') });
  return { instance, fs: instance.FS, finish };
}

// A file of the instance's file system, with the time of the file it came from (ms);
// the file system takes the bytes as its own unless they are to be used again.
function writeFile(fs, path, bytes, time, canOwn = true) {
  fs.writeFile(path, bytes, { canOwn });
  if (time) fs.utime(path, time, time);
}

const bytesOf = async (blob) => new Uint8Array(await blob.arrayBuffer());

// d88info's JSON account as data, null when it is none: each disk with its name as the
// page shows it (shownName), the name the document gives or, for one that does not
// decode, its bytes as d88info's report shows them.
const utf8 = new TextDecoder('utf-8');
function readAccount(instance, run) {
  const text = run.lines.filter((line) => line.stream === 'out').map((line) => utf8.decode(line.bytes)).join('');
  let account = null;
  try {
    account = JSON.parse(text);
  } catch (error) {
    return null;
  }
  for (const disk of (account && Array.isArray(account.disks) ? account.disks : [])) {
    disk.shownName = typeof disk.name === 'string' ? disk.name
      : instance.ccall('WebShownBytes', 'string', ['string'], [String(disk.name_bytes || '')]);
  }
  return account;
}

// d88info's account as data and its report as text when asked for, then d88cut with
// the DiskNo. chosen: d88info runs in /image, d88cut in the empty directory /out, whose
// files are read back.
function runTools({ instance, fs, finish }, fsName, { info, diskNo }) {
  fs.mkdir('/out');
  const runs = {};
  const runInfo = (entry) => finish(instance.ccall(entry, 'number', ['string'], [fsName]));
  if (info) {
    fs.chdir('/image');
    runs.account = runInfo('WebRunD88InfoJson');
    runs.account.account = readAccount(instance, runs.account);
    runs.report = runInfo('WebRunD88Info');
  }
  fs.chdir('/out');
  runs.cut = finish(instance.ccall('WebRunD88Cut', 'number', ['string', 'string'], [`/image/${fsName}`, diskNo]));
  runs.cut.files = new Map();
  for (const name of fs.readdir('/out')) {
    if (name !== '.' && name !== '..') runs.cut.files.set(name, fs.readFile(`/out/${name}`));
  }
  // The files to download, made here, where it costs the page no time: one Blob holds
  // them all, and each file is its slice, so that the browser registers the bytes once.
  const all = new Blob([...runs.cut.files.values()]);
  let offset = 0;
  runs.cut.links = new Map([...runs.cut.files].map(([name, bytes]) => [name,
    all.slice(offset, (offset += bytes.length), 'application/octet-stream')]));
  return runs;
}

// The kind of a file by its first bytes: null, or { readable, name, advice }.
function tellKind({ instance, fs }, path, size) {
  const told = instance.ccall('WebTellKind', 'string', ['string', 'number'], [path, size]);
  if (told === '') return null;
  const [readable, name, advice] = told.split('\t');
  return { readable: readable === 'R', name, advice };
}

// The entries of the archive at `path`, each listed with its name's bytes and the
// archive reader's verdicts, and each that is readable extracted: its bytes as a Blob,
// or why it was not.
function readArchive({ instance }, path, progress) {
  const call = (name, args = []) => instance.ccall(name, 'string', args.map(() => 'string'), args);
  if (instance.ccall('WebArchiveOpen', 'number', ['string'], [path]) !== 1) return null;
  const entries = [];
  for (let line = call('WebArchiveNext'); line !== ''; line = call('WebArchiveNext')) {
    const [index, encoding, pathFlags, nameKind, state, damage, method, size, nameCut, hex, shown] = line.split('\t');
    const entry = { index: Number(index), encoding, pathFlags: Number(pathFlags), nameKind, state, damage, method,
      size: size === '' ? null : Number(size), nameCut: nameCut === '1',
      nameBytes: Uint8Array.from((hex.match(/../g) || []).map((pair) => parseInt(pair, 16))), shown };
    entries.push(entry);
    if (state !== 'readable' || nameKind !== '') continue;
    progress(`Inflating entry ${entries.length}${entry.size !== null ? ` (${entry.size.toLocaleString('en')} ${entry.size === 1 ? 'byte' : 'bytes'})` : ''}…`);
    const [fd, extractDamage, kind] = call('WebArchiveExtract').split('\t');
    entry.damage = extractDamage;
    entry.kind = kind;
    if (fd !== '-1' && kind === '') {
      // The temporary file's bytes, as the in-memory file system holds them.
      const node = instance.FS.getStream(Number(fd)).node;
      entry.blob = new Blob([node.contents.subarray(0, node.usedBytes)]);
    }
    instance.ccall('WebArchiveRelease', null, [], []);
  }
  const [recovered, cutShort, limitReached, gzipDamaged] = [...call('WebArchiveListing')].map((flag) => flag === '1');
  return { entries, recovered, cutShort, limitReached, gzipDamaged };
}

// The folder's record as WebReadRecord reads it: { state, diskNo, entries: name -> the
// DiskNo. the file was cut under }.
function readRecord(text) {
  const [head, ...lines] = text.split('\n').filter((line) => line !== '');
  const [state, diskNo] = head.split('\t');
  return { state, diskNo: Number(diskNo || 0),
    entries: new Map(lines.map((line) => line.split('\t')).map(([name, , entryDiskNo]) => [name, Number(entryDiskNo)])) };
}

// Whether d88put -n's listing has a file whose bytes would change the image: one line of
// standard output begins "changed ... " for each.
const changedLine = new TextEncoder().encode('changed ... ');
const wouldChange = (check) => check.lines.some((line) => line.stream === 'out' &&
  changedLine.every((byte, at) => line.bytes[at] === byte));

const jobs = {
  // The module's tables: the game's disks and the programs' messages.
  async tables() {
    const { instance } = await openInstance();
    return { kinds: instance.ccall('WebDiskKinds', 'string', [], []), messages: instance.ccall('WebMessages', 'string', [], []) };
  },

  // An image chosen or an entry of an archive: an archive (unless it came from one) is
  // opened and its entries handed back; anything else is run through the programs.
  async examine({ blob, fsName, lastModified, inArchive }, progress) {
    const tools = await openInstance();
    const { fs } = tools;
    fs.mkdir('/image');
    const path = `/image/${fsName}`;
    if (blob.size > SIZE_LIMIT) {
      writeFile(fs, path, await bytesOf(blob.slice(0, HEAD_BYTES)), 0);
      const kind = tellKind(tools, path, blob.size);
      if (inArchive || !kind || !kind.readable || blob.size > ARCHIVE_FILE_LIMIT) return { tooLarge: true };
      fs.unlink(path);
    }
    progress('Reading the file…');
    writeFile(fs, path, await bytesOf(blob), lastModified);
    const kind = tellKind(tools, path, blob.size);
    if (!inArchive && kind && kind.readable) {
      const archive = readArchive(tools, path, progress);
      if (archive) return { archive: { kind: kind.name, ...archive } };
    }
    if (blob.size > SIZE_LIMIT) return { tooLarge: true };
    progress('Reading the image…');
    return { kind, runs: runTools(tools, fsName, { info: true, diskNo: '' }) };
  },

  // d88cut again with another DiskNo.
  async cut({ blob, fsName, lastModified, diskNo }) {
    const tools = await openInstance();
    tools.fs.mkdir('/image');
    writeFile(tools.fs, `/image/${fsName}`, await bytesOf(blob), lastModified);
    return runTools(tools, fsName, { info: false, diskNo });
  },

  // d88put on one image and the files chosen for it (name -> { bytes, lastModified }),
  // a folder's record among them as .d88base, in a module instance of its own for each
  // run: the image is /image/NAME, the files stand in the current directory /put, each
  // with the time it was last changed. `d88put -n` checks them, with -f for each name
  // in `forced`; when it would write, `d88put IMAGE /new/NEW` runs in a fresh instance,
  // and the new image is read back. The record as the programs read it comes back too.
  async put({ blob, fsName, lastModified, files, diskNo, forced }) {
    const image = await bytesOf(blob);
    let record = null;
    const run = async (newName) => {
      const { instance, fs, finish } = await openInstance();
      fs.mkdir('/image');
      writeFile(fs, `/image/${fsName}`, image, lastModified, false);
      fs.mkdir('/put');
      for (const [name, file] of files) writeFile(fs, `/put/${name}`, file.bytes, file.lastModified, false);
      fs.mkdir('/new');
      fs.chdir('/put');
      if (!record) record = readRecord(instance.ccall('WebReadRecord', 'string', ['string'], ['/put/.d88base']));
      const result = finish(instance.ccall('WebRunD88Put', 'number', ['string', 'string', 'string', 'string'],
        [`/image/${fsName}`, newName ? `/new/${newName}` : '', diskNo, forced.map((name) => `${name} `).join('')]));
      if (newName && result.status === 0) result.image = new Blob([fs.readFile(`/new/${newName}`)]);
      return result;
    };
    const check = await run('');
    return { check, record, put: check.status === 0 && wouldChange(check) ? await run('new.d88') : null };
  },
};

self.onmessage = async ({ data }) => {
  const progress = (text) => self.postMessage({ id: data.id, progress: text });
  try {
    self.postMessage({ id: data.id, result: await jobs[data.op](data, progress) });
  } catch (error) {
    self.postMessage({ id: data.id, error: error && error.message ? error.message : String(error) });
  }
};
