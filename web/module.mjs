// SPDX-License-Identifier: MIT
// The programs' calls, each a job of the page's worker (worker.mjs): d88cut, d88info and
// d88put, compiled to WebAssembly, and the archive reader, run off the main thread so
// that the page never stalls while they work. The worker is made from the page itself:
// the text of its script element #d88cut-worker (the Emscripten module, its wasm gzipped,
// and worker.mjs), as a Blob URL; nothing is fetched. Images pass as Blobs, without a copy.
import { readTables } from './reading.mjs';

const worker = new Worker(URL.createObjectURL(new Blob([document.getElementById('d88cut-worker').textContent],
  { type: 'text/javascript' })));
const waiting = new Map();
let nextJob = 1;
worker.onmessage = ({ data }) => {
  const job = waiting.get(data.id);
  if (data.progress !== undefined) {
    if (job.progress) job.progress(data.progress);
    return;
  }
  waiting.delete(data.id);
  if (data.error !== undefined) job.reject(new Error(data.error));
  else job.resolve(data.result);
};

// One job of the worker; `progress` hears its progress lines.
function ask(op, fields, progress) {
  const id = nextJob++;
  return new Promise((resolve, reject) => {
    waiting.set(id, { resolve, reject, progress });
    worker.postMessage({ id, op, ...fields });
  });
}

// The game's disks (the DiskNo., the English name, the files of its plan) and the
// programs' messages, each a pattern of its text with the page's word for it.
export const game = ask('tables', {}).then(({ kinds, messages }) => readTables(kinds, messages));

const image = (item, blob) => ({ blob, fsName: item.fsName, lastModified: item.lastModified });

// An image chosen, or an entry of an archive: { archive } for an archive, whose entries
// come back listed and extracted; { tooLarge } for a file over the limits; else
// { kind, runs }: the kind its first bytes tell (null for none) and the runs of d88info
// (its account as data and its report) and d88cut, with the files it wrote.
export const examineImage = (item, blob, progress) => ask('examine', { ...image(item, blob), inArchive: Boolean(item.inZip) }, progress);

// d88cut again, with the DiskNo. chosen.
export const runCut = (item, blob, diskNo) => ask('cut', { ...image(item, blob), diskNo });

// d88put's check of the files chosen (name -> { bytes, lastModified }), those in
// `forced` put all the same (-f), and, when it would change the image, its new image
// (a Blob); with the folder's record among the files as the programs read it.
export const runPut = (item, blob, files, diskNo, forced) => ask('put', { ...image(item, blob), files, diskNo, forced });

const utf8 = new TextDecoder('utf-8');
// d88info writes UTF-8: one stream of a run's lines as text.
export const textOf = (lines, stream) => lines.filter((line) => line.stream === stream).map((line) => utf8.decode(line.bytes)).join('');
