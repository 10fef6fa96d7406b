// SPDX-License-Identifier: MIT
// The zip intake: the entries of a zip of images, read by fflate (inlined before the
// page's script), with no DOM. Each entry within the limits is inflated; a zip inside it
// is listed, not opened; an entry over the limits is stopped by its header or by what it
// inflates to. The page hands each entry over as an image of its own.
import { bytesText, looksLikeZip } from './reading.mjs';

// Over this size a file is not read: the largest images, 64 disks of the largest kind,
// are about 80 MiB. A zip's entries are held to the same size each, and to ZIP_LIMIT
// together.
export const SIZE_LIMIT = 128 * 1024 * 1024;
const ZIP_LIMIT = 512 * 1024 * 1024;
// A zip is fed to the inflater in pieces of this size, so that an entry that inflates
// past its limit is stopped after at most about a thousand times as much.
const ZIP_PIECE = 32 * 1024;
export const MiB = 1048576;

// The entries [PATH, BYTES] to hand over, and those not handed over [PATH, WHY].
export function readZip(bytes) {
  const listed = [];
  const entries = [];
  let total = 0;
  let declared = 0;
  const unzip = new fflate.Unzip((file) => {
    if (file.name.endsWith('/')) return;
    if (/\.zip$/i.test(file.name)) { listed.push([file.name, 'a zip inside the zip: not opened']); return; }
    if (file.originalSize !== undefined && file.originalSize > SIZE_LIMIT) {
      listed.push([file.name, `declared as ${bytesText(file.originalSize)}, over the ${SIZE_LIMIT / MiB} MiB limit: not opened`]);
      return;
    }
    if (file.originalSize !== undefined) declared += file.originalSize;
    if (declared > ZIP_LIMIT || total > ZIP_LIMIT) {
      listed.push([file.name, `the zip's entries together pass ${ZIP_LIMIT / MiB} MiB: not opened`]);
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
        listed.push([file.name, size > SIZE_LIMIT ? `inflates past the ${SIZE_LIMIT / MiB} MiB limit: not opened`
          : `the zip's entries together pass ${ZIP_LIMIT / MiB} MiB: not opened`]);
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
  return { entries, listed };
}

// The zip stores the files as they are: they are small, and the zip is made at once.
export const makeZip = (entries) => fflate.zipSync(entries, { level: 0 });
