// SPDX-License-Identifier: MIT
// The zips the page hands out, of the files cut: each file stored as it is (they are
// small, and the zip is made at once), its name in UTF-8 with the flag that says so.
// No DOM: tested in Node.

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

export function crc32(bytes) {
  let crc = 0xffffffff;
  for (let i = 0; i < bytes.length; i++) crc = CRC_TABLE[(crc ^ bytes[i]) & 0xff] ^ (crc >>> 8);
  return (crc ^ 0xffffffff) >>> 0;
}

const utf8Encoder = new TextEncoder();

// The zip of `entries` (path -> bytes), in their order, dated `date` (local time, as
// zips keep it).
export function makeZip(entries, date = new Date()) {
  const time = (date.getHours() << 11) | (date.getMinutes() << 5) | (date.getSeconds() >> 1);
  const day = (Math.max(date.getFullYear() - 1980, 0) << 9) | ((date.getMonth() + 1) << 5) | date.getDate();
  const files = Object.entries(entries).map(([path, bytes]) => ({ name: utf8Encoder.encode(path), bytes, crc: crc32(bytes) }));
  const size = files.reduce((sum, file) => sum + 30 + file.name.length + file.bytes.length + 46 + file.name.length, 22);
  const zip = new Uint8Array(size);
  const view = new DataView(zip.buffer);
  let at = 0;
  // The fields a local header and its central record share, from "version needed".
  const common = (file, offset) => {
    view.setUint16(offset, 20, true);
    view.setUint16(offset + 2, 0x0800, true);  // the name is UTF-8
    view.setUint16(offset + 4, 0, true);       // stored
    view.setUint16(offset + 6, time, true);
    view.setUint16(offset + 8, day, true);
    view.setUint32(offset + 10, file.crc, true);
    view.setUint32(offset + 14, file.bytes.length, true);
    view.setUint32(offset + 18, file.bytes.length, true);
    view.setUint16(offset + 22, file.name.length, true);
  };
  for (const file of files) {
    file.offset = at;
    view.setUint32(at, 0x04034b50, true);
    common(file, at + 4);
    zip.set(file.name, at + 30);
    zip.set(file.bytes, at + 30 + file.name.length);
    at += 30 + file.name.length + file.bytes.length;
  }
  const directory = at;
  for (const file of files) {
    view.setUint32(at, 0x02014b50, true);
    view.setUint16(at + 4, 20, true);
    common(file, at + 6);
    view.setUint32(at + 42, file.offset, true);
    zip.set(file.name, at + 46);
    at += 46 + file.name.length;
  }
  view.setUint32(at, 0x06054b50, true);
  view.setUint16(at + 8, files.length, true);
  view.setUint16(at + 10, files.length, true);
  view.setUint32(at + 12, at - directory, true);
  view.setUint32(at + 16, directory, true);
  return zip;
}
