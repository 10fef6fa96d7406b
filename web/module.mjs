// SPDX-License-Identifier: MIT
// The module and its calls: d88cut, d88info and d88put, compiled to WebAssembly
// (createD88Cut, from the Emscripten module inlined before the page's script), each run
// in a module instance of its own that is then left to the garbage collector with all
// its memory. The image is written into the instance's in-memory file system as
// /image/NAME. The programs keep their state apart (each its own reader and buffers),
// and each runs once per instance, with its state as the module starts. Standard output
// and standard error come byte by byte, not through Emscripten's UTF-8 line printer;
// both are kept as raw lines in the order written.
import { readTables } from './reading.mjs';

// From the module, asked of an instance of its own when the page starts: the game's
// disks (the DiskNo., the English name, the files of its plan) and the programs'
// messages, each a pattern of its text with the page's word for it.
export const game = createD88Cut({ stdin: () => null, stdout: () => {}, stderr: () => {} }).then((instance) =>
  readTables(instance.ccall('WebDiskKinds', 'string', [], []), instance.ccall('WebMessages', 'string', [], [])));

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

// A file of the instance's file system, with the time of the file it came from (ms).
function writeFile(fs, path, bytes, time, canOwn) {
  fs.writeFile(path, bytes, { canOwn });
  if (time) fs.utime(path, time, time);
}

// d88info's account as data and its report as text when asked for, then d88cut with
// the DiskNo. chosen: d88info runs in /image, d88cut in the empty directory /out, whose
// files are read back.
export async function runTools(item, image, { info, diskNo }) {
  const [{ instance, finish }, imageBytes] = await Promise.all([openInstance(), image]);
  const fs = instance.FS;
  fs.mkdir('/image');
  writeFile(fs, `/image/${item.fsName}`, imageBytes, item.lastModified, true);
  fs.mkdir('/out');
  const runs = {};
  const runInfo = (entry) => finish(instance.ccall(entry, 'number', ['string'], [item.fsName]));
  if (info) {
    fs.chdir('/image');
    runs.account = runInfo('WebRunD88InfoJson');
    runs.report = runInfo('WebRunD88Info');
  }
  fs.chdir('/out');
  runs.cut = finish(instance.ccall('WebRunD88Cut', 'number', ['string', 'string'], [`/image/${item.fsName}`, diskNo]));
  runs.cut.files = new Map();
  for (const name of fs.readdir('/out')) {
    if (name !== '.' && name !== '..') runs.cut.files.set(name, fs.readFile(`/out/${name}`));
  }
  return runs;
}

// d88put on one image and the files chosen for it (name -> { bytes, lastModified }), in
// a module instance of its own for each run: the image is /image/NAME, the files stand
// in the current directory /put, each with the time it was last changed. `d88put -n`
// checks them; when it would write, `d88put IMAGE /new/NEW` runs in a fresh instance,
// and the new image is read back.
export async function runPut(item, imageBytes, files, diskNo) {
  const run = async (newName) => {
    const { instance, finish } = await openInstance();
    const fs = instance.FS;
    fs.mkdir('/image');
    writeFile(fs, `/image/${item.fsName}`, imageBytes, item.lastModified, false);
    fs.mkdir('/put');
    for (const [name, file] of files) writeFile(fs, `/put/${name}`, file.bytes, file.lastModified, false);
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

const utf8 = new TextDecoder('utf-8');
// d88info writes UTF-8: one stream of a run's lines as text.
export const textOf = (lines, stream) => lines.filter((line) => line.stream === stream).map((line) => utf8.decode(line.bytes)).join('');
