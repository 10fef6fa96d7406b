// SPDX-License-Identifier: MIT
// The view of an archive's section once its entries are done: its D88 images, each a
// link to its own section, what its listing says of it as a whole, and the entries not
// handed over as images, with why; a damaged entry or one not read is a problem.
import { el, nameNode } from './dom.mjs';
import { plural, list } from './reading.mjs';

// `images`: the entries' items still shown; `rows`: [PATH, WHY, PROBLEM] of the others;
// `words`: the archive's kind in words ({ word, a, the }); `notes`: its listing's
// sentences. Returns the archive's outcome.
export function showZip(section, images, rows, words, notes) {
  const parts = notes.map((note) => el('p', { class: 'problem', text: note }));
  if (images.length > 0) {
    parts.push(el('p', { text: images.length === 1 ? 'Its D88 image is shown below:'
      : `Its ${plural(images.length, 'D88 image', 'D88 images')} are shown below, each in a section of its own:` }),
    el('ul', { class: 'zip-images' }, ...images.map((one) => el('li', {}, el('a', { href: `#${one.section.id}`, text: one.key })))));
  }
  if (rows.length > 0) {
    parts.push(el('p', { text: 'Not handed over as images:' }),
      el('ul', { class: 'zip-others' }, ...rows.map(([path, why, problem]) =>
        el('li', problem ? { class: 'problem' } : {}, nameNode(path), `: ${why}`))));
  }
  section.append(...parts);
  const bad = rows.filter((row) => row[2]).map((row) => row[0]);
  const damage = bad.length === 0 ? '' : `${plural(bad.length, 'entry', 'entries')} not read: ${list(bad)}`;
  if (images.length === 0) {
    return { message: `${words.the} holds no D88 image${damage ? `; ${damage}` : ''}.`, problem: true,
      short: `${words.a.replace(/^A/, 'a').replace(/^An/, 'an')} without a D88 image${damage ? `; ${damage}` : ''}` };
  }
  const holding = images.length === 1 ? `${words.a} holding 1 D88 image, in the section below`
    : `${words.a} holding ${images.length} D88 images, each in a section below`;
  return { message: `${holding}${damage ? `; ${damage}` : ''}.`, problem: bad.length > 0 || notes.length > 0, short: damage || notes.join(' ') };
}
