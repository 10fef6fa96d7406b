// SPDX-License-Identifier: MIT
// Drives d88cut.html in headless Chromium, opened from file://, and compares what it
// shows and hands out with what the native d88cut and d88info write for the same
// images: every file's bytes, the zip's entries, the messages, d88info's report. Then
// the bad input: a file that is no image, an empty one, one over the size limit, the
// same file twice, many at once, and a narrow window. Exits 1 after any failure.
//
//   node web_end_to_end.mjs --page HTML --modules WEB_PACKAGE_JSON --d88cut BIN --d88info BIN
//     --sample IMAGE --images DIR --forced DIR --work DIR [--chromium PATH]
//
// IMAGES holds the catalogue's images; FORCED the same names, each a disk-number byte
// (0 for none) before the image.
import { spawnSync } from 'node:child_process';
import { mkdirSync, readdirSync, readFileSync, rmSync, truncateSync, writeFileSync, copyFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

const options = {};
for (let i = 2; i < process.argv.length; i += 2) options[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
const require = createRequire(resolve(options.modules));
const { chromium } = require('playwright-core');
const { unzipSync } = require('fflate');

const SIZE_LIMIT = 128 * 1024 * 1024;
const shiftJis = new TextDecoder('shift_jis');
let failures = 0;
let checks = 0;
function check(condition, what) {
  checks += 1;
  if (!condition) {
    failures += 1;
    console.log(`FAILED: ${what}`);
  }
  return condition;
}
const sameBytes = (a, b) => a.length === b.length && Buffer.compare(Buffer.from(a), Buffer.from(b)) === 0;

// ---------------------------------------------------------------------------------------
// What the native programs write

const work = resolve(options.work);
rmSync(work, { recursive: true, force: true });
mkdirSync(work, { recursive: true });
let scratchCount = 0;

function nativeCut(imagePath, diskNo) {
  const dir = join(work, `native-${scratchCount++}`);
  mkdirSync(dir);
  const run = spawnSync(resolve(options.d88cut), [resolve(imagePath), ...(diskNo ? [String(diskNo)] : [])], { cwd: dir });
  const files = new Map(readdirSync(dir).sort().map((name) => [name, readFileSync(join(dir, name))]));
  const messages = shiftJis.decode(run.stderr).split('\n').filter((line) => line !== '');
  const cuts = new Map();
  for (const line of run.stdout.toString('latin1').split('\n')) {
    const m = /^cutting \.\.\. (.*)$/.exec(line);
    if (m) cuts.set(m[1], (cuts.get(m[1]) || 0) + 1);
  }
  return { status: run.status, files, messages, cuts };
}

function nativeInfo(imagePath) {
  const dir = resolve(imagePath, '..');
  const name = imagePath.split('/').pop();
  const run = spawnSync(resolve(options.d88info), [name], { cwd: dir });
  return run.stdout.toString('utf8') + run.stderr.toString('utf8');
}

// ---------------------------------------------------------------------------------------
// What the page shows

const browser = await chromium.launch({ executablePath: options.chromium || '/usr/bin/chromium', headless: true });
const context = await browser.newContext({ acceptDownloads: true });
const page = await context.newPage();
const requests = [];
page.on('request', (request) => requests.push(request.url()));
page.on('pageerror', (error) => check(false, `page error: ${error.message}`));
page.on('console', (message) => {
  if (message.type() === 'error') check(false, `console error: ${message.text()}`);
});
await page.goto(pathToFileURL(resolve(options.page)).href);
await page.keyboard.press('Tab');
check(await page.evaluate(() => document.activeElement.id) === 'images', 'Tab reaches the file input first');

const settled = () => page.waitForFunction(() => [...document.querySelectorAll('section.image')]
  .every((section) => !['queued', 'running'].includes(section.dataset.state)), null, { timeout: 120000 });

// Everything one section shows, the bytes behind its links included.
async function section(index) {
  return page.evaluate(async (index) => {
    const node = document.querySelectorAll('section.image')[index];
    const bytesOf = async (href) => Array.from(new Uint8Array(await (await fetch(href)).arrayBuffer()));
    const files = [];
    for (const row of node.querySelectorAll('table.files tbody tr')) {
      const link = row.querySelector('a[download]');
      files.push({ name: link.textContent, download: link.getAttribute('download'), href: link.href,
        bytes: await bytesOf(link.href), marks: row.dataset.marks || '' });
    }
    const zip = node.querySelector('a.zip');
    return {
      image: node.dataset.image,
      state: node.dataset.state,
      status: node.querySelector('.status').textContent,
      disks: node.querySelectorAll('ul.disks li').length,
      report: node.querySelector('pre.report') ? node.querySelector('pre.report').textContent : null,
      messages: [...node.querySelectorAll('ul.messages li')].map((li) => ({
        text: li.querySelector('.text').textContent,
        meaning: li.querySelector('.meaning') ? li.querySelector('.meaning').textContent : '',
      })),
      files,
      zip: zip ? { download: zip.getAttribute('download'), bytes: await bytesOf(zip.href) } : null,
      text: node.textContent,
    };
  }, index);
}

const sectionCount = () => page.locator('section.image').count();

// The page's run of one image against the native one.
function compare(label, shown, expected, report) {
  check(shown.state === 'done', `${label}: the section is done (state ${shown.state}: ${shown.status})`);
  const names = shown.files.map((file) => file.name);
  check(JSON.stringify([...names].sort()) === JSON.stringify([...expected.files.keys()]),
    `${label}: the files listed (${names.join(' ')}) are the native files (${[...expected.files.keys()].join(' ')})`);
  for (const file of shown.files) {
    const native = expected.files.get(file.name);
    check(file.download === file.name, `${label}: ${file.name} downloads as its own name`);
    check(file.href.startsWith('blob:'), `${label}: ${file.name} is a blob: link`);
    check(native && sameBytes(file.bytes, native), `${label}: ${file.name} holds the native file's bytes`);
    if (expected.cuts.get(file.name) === 1) {
      const partial = expected.messages.includes(`${file.name}: 読み込めないセクタがありました.`);
      check(file.marks.includes('read only in part') === partial,
        `${label}: ${file.name} is marked "read only in part" exactly when d88cut says so (marks: "${file.marks}")`);
    }
  }
  if (expected.files.size > 0) {
    check(shown.zip && shown.zip.download === `${shown.image}.zip`, `${label}: the zip link downloads as ${shown.image}.zip`);
    if (shown.zip) {
      const entries = unzipSync(Uint8Array.from(shown.zip.bytes));
      check(JSON.stringify(Object.keys(entries).sort()) === JSON.stringify([...expected.files.keys()]),
        `${label}: the zip holds exactly the native files (${Object.keys(entries).join(' ')})`);
      for (const [name, bytes] of Object.entries(entries)) {
        check(expected.files.has(name) && sameBytes(bytes, expected.files.get(name)), `${label}: zip entry ${name} holds the native file's bytes`);
      }
    }
    check(shown.status.replace(/^With DiskNo\. \d, the first disk only: /, '').startsWith(`${expected.files.size} file`),
      `${label}: the status counts the files ("${shown.status}")`);
  } else {
    check(shown.zip === null, `${label}: no zip link without files`);
    check(/no file was written/i.test(shown.status), `${label}: the status says that no file was written ("${shown.status}")`);
  }
  check(JSON.stringify(shown.messages.map((m) => m.text)) === JSON.stringify(expected.messages),
    `${label}: the messages shown (${JSON.stringify(shown.messages.map((m) => m.text))}) are d88cut's (${JSON.stringify(expected.messages)})`);
  for (const message of shown.messages) {
    check(message.meaning !== '', `${label}: the message "${message.text}" has its English meaning`);
  }
  if (report !== undefined) {
    check(shown.report === report, `${label}: the full report is d88info's\n--- page\n${shown.report}\n--- d88info\n${report}`);
    check(shown.disks === (report.match(/^disk \d+$/gm) || []).length, `${label}: one line at a glance per disk of the report`);
  }
}

// 1. The sample image and every image of the catalogue, all handed over at once; then
// each catalogue image that names a disk number, with that number chosen in its section.
const imagesDir = resolve(options.images);
const names = readdirSync(imagesDir).sort();
const catalogue = [resolve(options.sample), ...names.map((name) => join(imagesDir, name))];
await page.setInputFiles('#images', catalogue);
await settled();
check(await sectionCount() === catalogue.length, `one section per image (${catalogue.length})`);
for (let i = 0; i < catalogue.length; i++) {
  const path = catalogue[i];
  const shown = await section(i);
  check(shown.image === path.split('/').pop(), `section ${i} is that of ${path}`);
  compare(shown.image, shown, nativeCut(path), nativeInfo(path));
}
// The disks' numbers and names in the DiskNo. choice, and the meanings of the recognition
// messages, are those of d88cut's help: the page has them from the module.
{
  const help = spawnSync(resolve(options.d88cut), ['--help']).stdout.toString('utf8');
  const disks = [...help.matchAll(/^ {2}(\d) {2}(.*?) {2,}\S/gm)].map(([, number, name]) => [number, name]);
  check(disks.length === 6, `the help lists six disks (${JSON.stringify(disks)})`);
  const choices = await page.locator('section.image').nth(0).locator('select option')
    .evaluateAll((nodes) => nodes.map((node) => [node.value, node.textContent]));
  check(JSON.stringify(choices.slice(1)) === JSON.stringify(disks.map(([number, name]) => [number, `${number}: ${name}`])),
    `the DiskNo. choices (${JSON.stringify(choices)}) are the help's disks`);
  const meanings = (await section(0)).messages.filter((m) => m.text.endsWith('を認識しました.')).map((m) => m.meaning);
  check(JSON.stringify(meanings) === JSON.stringify(disks.map(([, name]) => `The ${name} was recognised.`)),
    `the recognition messages of the sample image mean its six disks by the help's names (${JSON.stringify(meanings)})`);
}
const forced = names.map((name, i) => [i + 1, name, readFileSync(join(resolve(options.forced), name))[0]])
  .filter(([, , diskNo]) => diskNo !== 0);
forced.push([0, 'sample.d88', 4]);
for (const [index, name, diskNo] of forced) {
  const select = page.locator('section.image select').nth(index);
  await select.selectOption(String(diskNo));
  await settled();
  compare(`${name} with DiskNo. ${diskNo}`, await section(index), nativeCut(catalogue[index], diskNo));
}

// The damage shows as such: a sector missing and a probe sector short.
{
  const at = catalogue.findIndex((path) => path.endsWith('/missing-sectors'));
  const shown = await section(at);
  const row = shown.files.find((file) => file.name === 'INTDRV');
  check(row && row.marks === 'read only in part', 'missing-sectors: INTDRV is marked "read only in part"');
  check(shown.messages.some((m) => m.text === 'INTDRV: 読み込めないセクタがありました.' &&
    m.meaning === 'Some sectors of INTDRV could not be read: the file was written with zeros in their place.'),
    'missing-sectors: the message about INTDRV is shown with its meaning');
  const empty = await section(catalogue.findIndex((path) => path.endsWith('/empty-file')));
  check(empty.text.includes('The file is empty'), 'empty-file: the section says that the file is empty');
}

// Two opening disks in one image, one with a sector of INTDRV missing: the file that
// remains is the second disk's, and only it decides the mark.
{
  const damaged = readFileSync(join(imagesDir, 'missing-sectors'));
  const whole = readFileSync(join(imagesDir, 'kind1'));
  const pairs = join(work, 'pairs');
  mkdirSync(pairs);
  writeFileSync(join(pairs, 'damaged-then-whole.d88'), Buffer.concat([damaged, whole]));
  writeFileSync(join(pairs, 'whole-then-damaged.d88'), Buffer.concat([whole, damaged]));
  const before = await sectionCount();
  await page.setInputFiles('#images', [join(pairs, 'damaged-then-whole.d88'), join(pairs, 'whole-then-damaged.d88')]);
  await settled();
  for (const [offset, marked] of [[0, ''], [1, 'read only in part']]) {
    const shown = await section(before + offset);
    const path = join(pairs, shown.image);
    compare(shown.image, shown, nativeCut(path), nativeInfo(path));
    const row = shown.files.find((file) => file.name === 'INTDRV');
    check(row && row.marks === marked, `${shown.image}: INTDRV is marked "${marked}" (marks: "${row && row.marks}")`);
  }
}

// A whole file downloaded by a click, as a person gets it: the zip and the first file of
// the sample image, which is cut with DiskNo. 4 by now.
{
  const expected = nativeCut(catalogue[0], 4).files;
  const links = page.locator('section.image').nth(0);
  for (const [selector, name] of [['a.zip', 'sample.d88.zip'], ['table.files tbody a[download="MUS100"]', 'MUS100']]) {
    const [download] = await Promise.all([page.waitForEvent('download'), links.locator(selector).click()]);
    check(download.suggestedFilename() === name, `a click on the link downloads ${name} (${download.suggestedFilename()})`);
    const saved = readFileSync(await download.path());
    if (name.endsWith('.zip')) {
      const entries = unzipSync(saved);
      check(Object.keys(entries).length === expected.size, `the downloaded ${name} holds ${expected.size} files`);
    } else {
      check(sameBytes(saved, expected.get(name)), `the downloaded ${name} holds the native file's bytes`);
    }
  }
}

// 2. Bad input, each in a section of its own, the page usable after it.
const bad = join(work, 'bad');
mkdirSync(bad);
writeFileSync(join(bad, 'notes.txt'), 'These are notes, not a floppy image.\n'.repeat(40));
truncateSync(join(bad, 'notes.txt'), 1500);
writeFileSync(join(bad, 'too-large.d88'), '');
truncateSync(join(bad, 'too-large.d88'), SIZE_LIMIT + 1);
copyFileSync(resolve(options.sample), join(bad, 'copy of sample.d88'));
{
  const before = await sectionCount();
  await page.setInputFiles('#images', [join(bad, 'notes.txt'), join(bad, 'too-large.d88'), resolve(options.sample)]);
  await settled();
  const notes = await section(before);
  check(notes.state === 'done' && notes.text.includes('no D88 image') && notes.files.length === 0,
    `a file that is no image says so (${notes.status})`);
  const large = await section(before + 1);
  check(large.state === 'error' && large.status.includes('larger than the 128 MiB'), `a file over the limit says so (${large.status})`);
  const again = await section(before + 2);
  check(again.state === 'duplicate' && again.status.includes('same file') && again.files.length === 0,
    `the same file again says so (${again.status})`);
  check(await page.locator('section.image').nth(before + 2).locator('a[href="#image-1"]').count() === 1,
    'the same file again links to its first section');
  await page.setInputFiles('#images', [join(bad, 'copy of sample.d88')]);
  await settled();
  compare('copy of sample.d88, after the bad input', await section(before + 3), nativeCut(resolve(options.sample)),
    nativeInfo(join(bad, 'copy of sample.d88')));
}

// 3. By keyboard alone (the file input is the page's first stop, checked at the start):
// a DiskNo. changed with the arrow keys cuts again.
{
  const index = (await sectionCount()) - 1;
  const select = page.locator('section.image').nth(index).locator('select');
  await select.focus();
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  await settled();
  const value = await select.inputValue();
  check(value === '2', `two steps down the DiskNo. choice give 2 (${value})`);
  check(await page.evaluate(() => document.activeElement.tagName) === 'SELECT', 'the choice keeps the focus while it cuts again');
  compare('copy of sample.d88 with DiskNo. 2 by keyboard', await section(index), nativeCut(resolve(options.sample), 2));

  // Changed again while a cut runs: the section is done only after the cut that follows.
  const states = await page.evaluate((index) => new Promise((resolve) => {
    const node = document.querySelectorAll('section.image')[index];
    const choice = node.querySelector('select');
    const seen = [];
    new MutationObserver((changes, observer) => {
      seen.push(node.dataset.state);
      if (node.dataset.state === 'running' && choice.value === '3') {
        choice.value = '5';
        choice.dispatchEvent(new Event('change'));
      } else if (node.dataset.state === 'done') {
        observer.disconnect();
        resolve(seen);
      }
    }).observe(node, { attributes: true, attributeFilter: ['data-state'] });
    choice.value = '3';
    choice.dispatchEvent(new Event('change'));
  }), index);
  await settled();
  check(states.filter((state) => state === 'running').length === 2,
    `a choice changed while a cut runs is done only after the cut that follows (states: ${states.join(' ')})`);
  compare('copy of sample.d88 with DiskNo. 3, then 5 while it ran', await section(index), nativeCut(resolve(options.sample), 5));
}

// 4. An image dropped on the page, as a file manager drops it.
{
  const before = await sectionCount();
  const path = join(imagesDir, 'kind4');
  const bytes = Array.from(readFileSync(path));
  const transfer = await page.evaluateHandle((bytes) => {
    const data = new DataTransfer();
    data.items.add(new File([Uint8Array.from(bytes)], 'dropped map disk.d88'));
    return data;
  }, bytes);
  await page.dispatchEvent('main', 'dragover', { dataTransfer: transfer });
  await page.dispatchEvent('main', 'drop', { dataTransfer: transfer });
  await settled();
  check(await sectionCount() === before + 1, 'a dropped image gets a section');
  const shown = await section(before);
  check(shown.image === 'dropped map disk.d88', `the dropped image's section is named after it (${shown.image})`);
  compare('the dropped image', shown, nativeCut(path));
}

// 5. Removing every result frees the sections; the same file is then taken afresh.
{
  await page.click('#clear');
  check(await sectionCount() === 0, 'Remove all results empties the page');
  await page.setInputFiles('#images', [resolve(options.sample)]);
  await settled();
  compare('sample.d88 after removing all results', await section(0), nativeCut(resolve(options.sample)));
}

// 6. The memory of each image is released: after four images of 10 MB, no more than one
// image's worth of array buffers is left once the garbage is collected. (An instance
// kept alive would keep its in-memory file system, and the image in it, with it.)
{
  const large = join(work, 'large');
  mkdirSync(large);
  const tenMegabytes = Buffer.concat(Array(5).fill(readFileSync(resolve(options.sample))));
  const paths = [1, 2, 3, 4].map((i) => join(large, `large-${i}.d88`));
  for (const path of paths) writeFileSync(path, tenMegabytes);
  await page.setInputFiles('#images', paths);
  await settled();
  const cdp = await context.newCDPSession(page);
  await cdp.send('HeapProfiler.collectGarbage');
  const usage = await cdp.send('Runtime.getHeapUsage');
  check(usage.backingStorageSize !== undefined && usage.backingStorageSize < tenMegabytes.length,
    `after four images of ${tenMegabytes.length} bytes, ${usage.backingStorageSize} bytes of array buffers are left`);
  await cdp.detach();
}

// 7. A phone-sized window: nothing wider than the window.
{
  await page.setViewportSize({ width: 360, height: 740 });
  const widths = await page.evaluate(() => [document.documentElement.scrollWidth, window.innerWidth]);
  check(widths[0] <= widths[1], `the page fits a window 360 pixels wide (${widths[0]} wide)`);
  if (options.screenshots) {
    await page.screenshot({ path: join(options.screenshots, 'phone.png'), fullPage: false });
  }
}

const offline = requests.filter((url) => !/^(file|data|blob):/.test(url));
check(offline.length === 0, `no request but file:, data: and blob: (${offline.join(' ')})`);
await browser.close();

console.log(`web_end_to_end: ${catalogue.length + 11} images, ${checks} checks, ${failures} failed`);
process.exit(failures === 0 ? 0 : 1);
