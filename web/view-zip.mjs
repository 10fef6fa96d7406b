// SPDX-License-Identifier: MIT
// The view of a zip's section once its entries are done: its D88 images, each a link to
// its own section, and the entries not handed over as images, with why.
import { el, nameNode } from './dom.mjs';
import { plural } from './reading.mjs';

// `images`: the entries' items still shown; `rows`: [PATH, WHY] of the others. Returns
// the zip's outcome.
export function showZip(section, images, rows) {
  const parts = [];
  if (images.length > 0) {
    parts.push(el('p', { text: images.length === 1 ? 'Its D88 image is shown below:'
      : `Its ${plural(images.length, 'D88 image', 'D88 images')} are shown below, each in a section of its own:` }),
    el('ul', { class: 'zip-images' }, ...images.map((one) => el('li', {}, el('a', { href: `#${one.section.id}`, text: one.key })))));
  }
  if (rows.length > 0) {
    parts.push(el('p', { text: 'Not handed over as images:' }),
      el('ul', { class: 'zip-others' }, ...rows.map(([path, why]) => el('li', {}, nameNode(path), `: ${why}`))));
  }
  section.append(...parts);
  if (images.length === 0) return { message: 'This zip holds no D88 image.', problem: true, short: 'a zip without a D88 image' };
  return { message: images.length === 1 ? 'A zip holding 1 D88 image, in the section below.'
    : `A zip holding ${images.length} D88 images, each in a section below.`, problem: false };
}
