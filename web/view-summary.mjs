// SPDX-License-Identifier: MIT
// The summary of several images: a row for each with its disks, its files and its
// problems in a few words, and one zip of all their files, a folder for each image
// (an archive's entry a folder of its path in the archive, named safely).
import { el } from './dom.mjs';
import { plural, safePath, RECORD_NAME } from './reading.mjs';
import { makeZip } from './zip-writer.mjs';

let allUrl = null;

// `shown`: the images in the page's order; the zip of all files is made again when
// `rebuildZip` says so.
export function showSummary(overview, shown, rebuildZip) {
  if (shown.length < 2 || rebuildZip) {
    if (allUrl) URL.revokeObjectURL(allUrl);
    allUrl = null;
  }
  if (shown.length < 2) {
    overview.hidden = true;
    overview.replaceChildren();
    return;
  }
  const rows = shown.map((item) => {
    const done = item.outcome && item.written !== undefined;
    const problems = !item.outcome ? 'waiting' : item.outcome.problem ? item.outcome.short || item.outcome.message : '';
    return el('tr', { 'data-image': item.key, ...(item.outcome && item.outcome.problem ? { class: 'has-problems' } : {}) },
      el('td', {}, el('a', { href: `#${item.section.id}`, text: item.key })),
      el('td', { class: 'size', text: done ? String(item.diskCount) : '' }),
      el('td', { class: 'size', text: done ? String(item.written) : '' }),
      el('td', { text: problems }));
  });
  const problems = shown.filter((item) => item.outcome && item.outcome.problem).length;
  const parts = [el('h2', { id: 'overview-title', text: `Summary of ${plural(shown.length, 'image', 'images')}` +
    `${problems ? `, ${problems} with problems` : ''}` })];
  const zipped = shown.filter((item) => item.zipFiles && item.zipFiles.size > 0);
  if (rebuildZip && zipped.length > 0) {
    const entries = {};
    for (const item of zipped) {
      for (const [name, bytes] of item.zipFiles) entries[safePath(`${item.key}/${name}`)] = bytes;
      // Each image's folder holds its record beside its files, as d88cut leaves it.
      if (item.record) entries[safePath(`${item.key}/${RECORD_NAME}`)] = item.record;
    }
    allUrl = URL.createObjectURL(new Blob([makeZip(entries)], { type: 'application/zip' }));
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
  const marked = shown.filter((item) => item.errorMarked > 0);
  if (marked.length > 0) {
    parts.push(el('p', { class: 'error-marked-note', text: 'Files cut from sectors that the image marks with a read error, ' +
      `to try before you trust them: ${marked.map((item) => `${item.key} (${plural(item.errorMarked, 'file', 'files')})`).join(', ')}.` }));
  }
  overview.replaceChildren(...parts);
  overview.hidden = false;
}
