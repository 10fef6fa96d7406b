// SPDX-License-Identifier: MIT
// Drives d88cut.html in headless Chromium, opened from file://, and compares what it
// shows and hands out with what the native d88cut and d88info write for the same
// images: every file's bytes, the zip's entries, the messages, d88info's report. Then
// the bad input: a file that is no image, an empty one, one over the size limit, the
// same file twice, many at once, zips of images, archives made by the system's tools
// (zip with Shift_JIS names, LZH, gzip, a truncated zip, a 7z), and a narrow window.
// Last, edited files put back into an image, against the native d88put. Zips are made
// and read back by Python's zipfile. Exits 1 after any failure.
//
//   node web_end_to_end.mjs --page HTML --modules WEB_PACKAGE_JSON --d88cut BIN --d88info BIN
//     --d88put BIN --sample IMAGE --images DIR --forced DIR --work DIR [--chromium PATH]
//
// IMAGES holds the catalogue's images; FORCED the same names, each a disk-number byte
// (0 for none) before the image.
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, readFileSync, rmSync, statSync, truncateSync, writeFileSync, copyFileSync, utimesSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

const options = {};
for (let i = 2; i < process.argv.length; i += 2) options[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
const require = createRequire(resolve(options.modules));
const { chromium } = require('playwright-core');

const SIZE_LIMIT = 128 * 1024 * 1024;
const ENTRY_LIMIT = 256 * 1024 * 1024;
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
// Zips by Python's zipfile: made of { PATH: bytes } (PATH as Shift_JIS bytes without
// the UTF-8 flag when `shiftJis`), and read back, every CRC checked, as { PATH: bytes }.
const ZIP_TOOL = `
import base64, io, json, sys, zipfile
class ShiftJisInfo(zipfile.ZipInfo):
    __slots__ = ()
    def _encodeFilenameFlags(self):
        return self.filename.encode('cp932'), self.flag_bits & ~0x800
if sys.argv[1] == 'make':
    entries = json.load(sys.stdin)
    made = ShiftJisInfo if sys.argv[2] == 'sjis' else zipfile.ZipInfo
    out = io.BytesIO()
    with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as z:
        for name, data in entries.items():
            info = made(name, (2024, 1, 2, 3, 4, 6))
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, base64.b64decode(data))
    sys.stdout.buffer.write(out.getvalue())
else:
    with zipfile.ZipFile(io.BytesIO(sys.stdin.buffer.read())) as z:
        out = {i.filename: base64.b64encode(z.read(i)).decode() for i in z.infolist()}
    json.dump(out, sys.stdout)
`;
function zipTool(args, input) {
  const run = spawnSync('python3', ['-c', ZIP_TOOL, ...args], { input, maxBuffer: 1 << 30 });
  if (run.status !== 0) throw new Error(`python3 zipfile ${args[0]}: ${run.stderr}`);
  return run.stdout;
}
const toBase64 = (entries) => JSON.stringify(Object.fromEntries(Object.entries(entries).map(([name, bytes]) => [name, Buffer.from(bytes).toString('base64')])));
const zipSync = (entries, shiftJisNames) => zipTool(['make', shiftJisNames ? 'sjis' : 'utf8'], toBase64(entries));
const unzipSync = (bytes) => Object.fromEntries(Object.entries(JSON.parse(zipTool(['read'], Buffer.from(bytes))))
  .map(([name, data]) => [name, Buffer.from(data, 'base64')]));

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
  // The folder's record that d88cut leaves beside the files is no file of the game: the
  // page's zips hold it beside them, as `record`.
  const files = new Map(readdirSync(dir).filter((name) => name !== '.d88base').sort()
    .map((name) => [name, readFileSync(join(dir, name))]));
  const record = existsSync(join(dir, '.d88base')) ? readFileSync(join(dir, '.d88base')) : null;
  const messages = shiftJis.decode(run.stderr).split('\n').filter((line) => line !== '');
  const cuts = new Map();
  for (const line of run.stdout.toString('latin1').split('\n')) {
    const m = /^cutting \.\.\. (.*)$/.exec(line);
    if (m) cuts.set(m[1], (cuts.get(m[1]) || 0) + 1);
  }
  return { status: run.status, files, record, messages, cuts, diskNo, dir };
}

// d88info's account of the image as data.
function nativeAccount(imagePath) {
  return JSON.parse(spawnSync(resolve(options.d88info), ['--json', resolve(imagePath)]).stdout.toString('utf8'));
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
// Every text the live region says, in order.
await page.evaluate(() => {
  window.announced = [];
  const region = document.getElementById('announce');
  new MutationObserver(() => { if (region.textContent) window.announced.push(region.textContent); })
    .observe(region, { childList: true, characterData: true, subtree: true });
});
// Waits until the live region has said something that `test` accepts; all it said
// since the last call.
async function heard(test, what) {
  const found = await page.waitForFunction((source) => window.announced.some((text) => new RegExp(source).test(text)),
    test.source, { timeout: 20000 }).then(() => true, () => false);
  const said = await page.evaluate(() => window.announced.splice(0));
  check(found, `the live region says ${what} (it said ${JSON.stringify(said)})`);
  return said;
}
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
    const rows = [...node.querySelectorAll('table.files tbody tr')].map((row) => ({
      name: row.cells[0].textContent, disk: row.cells[1].textContent, outcome: row.dataset.outcome,
      note: row.cells[3].textContent, linked: row.querySelector('a[download]') !== null, folded: row.closest('details') !== null }));
    for (const row of node.querySelectorAll('table.files tbody tr')) {
      const link = row.querySelector('a[download]');
      if (!link) continue;
      files.push({ name: link.textContent, download: link.getAttribute('download'), href: link.href,
        bytes: await bytesOf(link.href), marks: row.dataset.marks || '' });
    }
    const zip = node.querySelector('a.zip');
    return {
      image: node.dataset.image,
      state: node.dataset.state,
      status: node.querySelector('.status').textContent,
      problem: node.querySelector('.status').classList.contains('problem'),
      disks: [...node.querySelectorAll('ul.disks li')].map((li) => ({ text: li.textContent, range: li.dataset.disks })),
      parts: ['select', '.messages-part', '.files-part', '.disks-part'].filter((part) => node.querySelector(part)),
      rows,
      report: node.querySelector('pre.report') ? node.querySelector('pre.report').textContent : null,
      messages: [...node.querySelectorAll('ul.messages li')].map((li) => ({
        text: li.querySelector('.text').textContent,
        meaning: li.querySelector('.meaning') ? li.querySelector('.meaning').textContent : '',
      })),
      files,
      zip: zip ? { download: zip.getAttribute('download'), bytes: await bytesOf(zip.href) } : null,
      text: node.textContent,
      visible: node.innerText,
    };
  }, index);
}

// No text on screen is a pattern's placeholder (NAME, OTHER, RUNS, %s) or a raw word of
// the programs' JSON (no_probe_matched, first_record): every message has the page's words.
const PLACEHOLDER = /\b(?:NAMES?|OTHER|RUNS|PLANNED|SECTORS|NEWIMAGE|WHAT)\b|%[sld]|\b[a-z]+(?:_[a-z]+)+\b/;
function noPlaceholder(label, text) {
  const found = PLACEHOLDER.exec(text);
  check(!found, `${label}: no placeholder or raw word on screen (${found && text.slice(Math.max(0, found.index - 60), found.index + 60)})`);
}

const sectionCount = () => page.locator('section.image').count();
const indexOf = (image) => page.evaluate((image) =>
  [...document.querySelectorAll('section.image')].findIndex((node) => node.dataset.image === image), image);

// Nothing in the page is wider than a window `width` pixels wide, the full reports
// opened; a screenshot of it when asked for.
async function fits(width, what) {
  const viewport = page.viewportSize();
  await page.setViewportSize({ width, height: 740 });
  const wide = await page.evaluate(() => {
    for (const details of document.querySelectorAll('details')) details.open = true;
    const nodes = [...document.querySelectorAll('section, pre, table, ul, p')];
    return [document.documentElement.scrollWidth > window.innerWidth ? `the page (${document.documentElement.scrollWidth})` : null,
      ...nodes.filter((node) => node.scrollWidth > node.clientWidth + 1 && !node.closest('.visually-hidden'))
        .map((node) => `${node.tagName}.${node.className} in ${node.closest('section') ? node.closest('section').dataset.image : '-'} (${node.scrollWidth} > ${node.clientWidth})`)]
      .filter(Boolean);
  });
  check(wide.length === 0, `${what}: nothing is wider than a window ${width} pixels wide (${wide.slice(0, 5).join('; ')})`);
  // Words wrap whole: every word of the page's prose lies on one line (names, reports
  // and the summary's image column may break where they must).
  const broken = await page.evaluate(() => {
    const found = [];
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    const range = document.createRange();
    for (let node = walker.nextNode(); node && found.length < 5; node = walker.nextNode()) {
      const parent = node.parentElement;
      if (parent.closest('pre, .name, .visually-hidden, script, style, option, [hidden], table.overview td:first-child, table.files td:first-child') ||
        parent.getClientRects().length === 0) continue;
      for (const match of node.textContent.matchAll(/[A-Za-z0-9][A-Za-z0-9'.,:;()]*[A-Za-z0-9]/g)) {
        range.setStart(node, match.index);
        range.setEnd(node, match.index + match[0].length);
        const tops = new Set([...range.getClientRects()].filter((rect) => rect.width > 0).map((rect) => Math.round(rect.top)));
        if (tops.size > 1) found.push(match[0]);
      }
    }
    return found;
  });
  check(broken.length === 0, `${what}: no word is broken at ${width} pixels (${broken.join(' ')})`);
  if (options.screenshots) await page.screenshot({ path: join(options.screenshots, `${what.replace(/\W+/g, '-')}-${width}.png`), fullPage: true });
  await page.evaluate(() => { for (const details of document.querySelectorAll('details')) details.open = false; });
  await page.setViewportSize(viewport);
}

// The page's run of one image against the native one.
// With the account (d88info --json, no DiskNo.), every planned file of every extracted
// disk is a row with its disk, written or not as the account says, and the status names
// the files not written.
function compare(label, shown, expected, report, account) {
  noPlaceholder(label, shown.visible);
  // A file that is no D88 image: a problem, without DiskNo., messages or files.
  if (account && account.error === 'not_d88') {
    check(shown.state === 'not-image' && shown.problem && /^(This file is not a D88 image|The file is empty)/.test(shown.status) &&
      shown.parts.length === 0 && shown.zip === null, `${label}: the section says it is no D88 image, and no more (${shown.status}; ${shown.parts})`);
    check(expected.files.size === 0, `${label}: d88cut writes nothing from it either`);
    check(shown.report === report, `${label}: the full report is d88info's\n--- page\n${shown.report}\n--- d88info\n${report}`);
    return;
  }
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
    const zipName = `${shown.image.replace(/^.*\//, '')}${expected.diskNo ? `-DiskNo${expected.diskNo}` : ''}.zip`;
    check(shown.zip && shown.zip.download === zipName, `${label}: the zip link downloads as ${zipName} (${shown.zip && shown.zip.download})`);
    if (shown.zip) {
      const entries = unzipSync(Uint8Array.from(shown.zip.bytes));
      // The native files and, beside them, the folder's record that d88cut leaves.
      const native = new Map([...expected.files, ...(expected.record ? [['.d88base', expected.record]] : [])]);
      check(JSON.stringify(Object.keys(entries).sort()) === JSON.stringify([...native.keys()].sort()),
        `${label}: the zip holds exactly the native files and record (${Object.keys(entries).join(' ')})`);
      for (const [name, bytes] of Object.entries(entries)) {
        check(native.has(name) && sameBytes(bytes, native.get(name)), `${label}: zip entry ${name} holds the native file's bytes`);
      }
    }
    check(shown.status.replace(/^The first disk was taken as the .*?, as chosen, and no other disk was read: /, '')
      .startsWith(`${expected.files.size} file`),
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
    const counted = shown.disks.reduce((sum, { range }) => { const [from, to] = range.split('-').map(Number); return sum + to - from + 1; }, 0);
    check(counted === (report.match(/^disk \d+$/gm) || []).length, `${label}: the lines at a glance cover every disk of the report once`);
  }
  if (account && account.disks) {
    const planned = account.disks.filter((disk) => disk.verdict.action === 'extract')
      .flatMap((disk) => disk.files.map((file) => ({ ...file, disk: disk.index })));
    check(shown.rows.length === planned.length, `${label}: one row per planned file (${shown.rows.length}, planned ${planned.length})`);
    // The files to download first, in the order they are cut; then the others, folded.
    const firstOther = shown.rows.findIndex((row) => row.outcome !== 'written');
    check(firstOther === -1 || shown.rows.slice(firstOther).every((row) => row.outcome !== 'written' && !row.linked && row.folded),
      `${label}: the files to download come first, what was replaced or not written folded below them`);
    for (const file of planned) {
      const row = shown.rows.find((one) => one.name === file.name && one.disk === `disk ${file.disk}`) || {};
      check((row.outcome === 'not_written') === (file.outcome === 'not_written') && (row.outcome === 'not_written') === /^not written/.test(row.note),
        `${label}: ${file.name} of disk ${file.disk} is shown as ${row.outcome} ("${row.note}"), the account says ${file.outcome}`);
    }
    const missing = [...new Set(planned.filter((file) => file.outcome === 'not_written').map((file) => file.name))];
    check(missing.every((name) => shown.status.includes(name)) && shown.status.includes('not written') === (missing.length > 0),
      `${label}: the status names the files not written (${missing.join(' ')}): "${shown.status}"`);
  }
}

// 1. The sample image and every image of the catalogue, all handed over at once; then
// each catalogue image that names a disk number, with that number chosen in its section.
const imagesDir = resolve(options.images);
const names = readdirSync(imagesDir).sort();
const catalogue = [resolve(options.sample), ...names.map((name) => join(imagesDir, name))];
await page.setInputFiles('#images', catalogue);
await settled();
// An image is a problem when d88cut writes no file from it, skips one of its disks, or
// leaves a planned file not written in full; the summary and the announcement count it.
const problemOf = (path) => {
  const account = nativeAccount(path);
  return nativeCut(path).files.size === 0 || account.error !== undefined ||
    account.disks.some((disk) => disk.verdict.action !== 'extract' || disk.files.some((file) => file.outcome !== 'full'));
};
const withProblems = catalogue.filter(problemOf).length;
await heard(new RegExp(`^${catalogue.length} images done: .* ${withProblems} images with problems; `), "the batch's summary at its end, with the images with problems");
{
  const rows = await page.evaluate(() => Object.fromEntries([...document.querySelectorAll('#overview tbody tr')]
    .map((row) => [row.dataset.image, { problems: row.cells[3].textContent, marked: row.classList.contains('has-problems') }])));
  for (const path of catalogue) {
    const name = path.split('/').pop();
    check(rows[name] && rows[name].marked === problemOf(path) && (rows[name].problems !== '') === problemOf(path),
      `${name}: the summary's Problems column tells a problem exactly when there is one (${JSON.stringify(rows[name])})`);
  }
  for (const [name, words] of [['blank-disk', 'no game disk found'], ['header-only', 'no game disk found'], ['trailing-header', 'disk 1 is not a game disk'],
    ['empty-records-65535', '3 files not written'], ['map-number-0-and-4', 'no game disk found']]) {
    check(rows[name] && rows[name].problems.includes(words), `${name}: the summary says "${words}" (${rows[name] && rows[name].problems})`);
  }
  // A sound header with no game disk: try a DiskNo.; a header that d88info finds no D88
  // writer makes (its first track at offset 0): its report tells why.
  for (const [name, what] of [['blank-disk', 'if you know which game disk it is, choose it under "Which game disk the first disk is"'],
    ['track-offset-0', "d88info's full report tells why"]]) {
    const shown = await section(await indexOf(name));
    check(shown.status.includes(`no game disk found; ${what}`), `${name}: the status says what to do (${shown.status})`);
  }
}
check(await sectionCount() === catalogue.length, `one section per image (${catalogue.length})`);
for (let i = 0; i < catalogue.length; i++) {
  const path = catalogue[i];
  const shown = await section(i);
  check(shown.image === path.split('/').pop(), `section ${i} is that of ${path}`);
  compare(shown.image, shown, nativeCut(path), nativeInfo(path), nativeAccount(path));
}
check(statSync(resolve(options.page)).size <= 256 * 1024, `the page is at most 256 KiB (${statSync(resolve(options.page)).size} bytes)`);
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
  .filter(([index, , diskNo]) => diskNo !== 0 && nativeAccount(catalogue[index]).error !== 'not_d88');
forced.push([0, 'sample.d88', 4]);
for (const [index, name, diskNo] of forced) {
  const select = page.locator('section.image').nth(index).locator('select');
  await select.selectOption(String(diskNo));
  await settled();
  compare(`${name} with DiskNo. ${diskNo}`, await section(index), nativeCut(catalogue[index], diskNo));
}
// With a DiskNo., the disk list says which disk was taken as which game disk, and that
// no other disk was read; every file comes from that disk.
{
  const shown = await section(0);
  check(shown.disks.length === 2 && shown.disks[0].range === '0-0' &&
    shown.disks[0].text.includes('taken as the map disk 1 (Glassland), as chosen') &&
    shown.disks[1].range === '1-5' && /^disks 1 to 5: not read: the game disk chosen is the first disk only$/.test(shown.disks[1].text),
    `sample.d88 with DiskNo. 4: the disk list tells disk 0 taken as map disk 1 and no other read (${JSON.stringify(shown.disks)})`);
  check(shown.rows.length === 7 && shown.rows.every((row) => row.disk === 'disk 0'), 'sample.d88 with DiskNo. 4: every file is disk 0\'s');
  check(shown.status.startsWith('The first disk was taken as the map disk 1 (Glassland), as chosen, and no other disk was read: 7 files written'),
    `sample.d88 with DiskNo. 4: the status tells it (${shown.status})`);
  // The disk list and the messages agree: under a DiskNo. nothing says "recognised".
  const meanings = shown.messages.filter((m) => m.text.endsWith('を認識しました.')).map((m) => m.meaning);
  check(JSON.stringify(meanings) === JSON.stringify(['Taken as the map disk 1 (Glassland), as chosen.']),
    `sample.d88 with DiskNo. 4: the recognition message means the disk taken as chosen (${JSON.stringify(meanings)})`);
  const said = await page.locator('section.image').nth(0).evaluate((node) => [...node.querySelectorAll('.disks-part li, .messages-part, .status')]
    .map((part) => part.textContent).join(' '));
  check(!/recogni[sz]ed/.test(said), `sample.d88 with DiskNo. 4: no word of the disks or messages says "recognised" (${said})`);
  await heard(/^sample\.d88: The first disk was taken as the map disk 1 /, 'the outcome of a cut with a DiskNo.');
}

// The damage shows as such: a sector missing and a probe sector short.
{
  const at = catalogue.findIndex((path) => path.endsWith('/missing-sectors'));
  const shown = await section(at);
  const row = shown.files.find((file) => file.name === 'INTDRV');
  check(row && row.marks === 'read only in part', 'missing-sectors: INTDRV is marked "read only in part"');
  check(shown.messages.some((m) => m.text === 'INTDRV: 読み込めないセクタがありました.' &&
    m.meaning === 'INTDRV: some sectors could not be read; the file holds zeros in their place.'),
    'missing-sectors: the message about INTDRV is shown with its meaning');
  // MUSDRV's first sector is not on the disk: it is not written, and the page says so.
  const musdrv = shown.rows.find((file) => file.name === 'MUSDRV');
  check(musdrv && musdrv.outcome === 'not_written' && !musdrv.linked && musdrv.disk === 'disk 0' &&
    musdrv.note === 'not written: its first sector is not on the disk', `missing-sectors: MUSDRV is listed as not written (${JSON.stringify(musdrv)})`);
  check(shown.status.startsWith('3 files written') && shown.status.includes('not written: MUSDRV'),
    `missing-sectors: the status names MUSDRV as not written (${shown.status})`);
  const short = await section(catalogue.findIndex((path) => path.endsWith('/short-first-sector')));
  check(short.rows.some((row) => row.name === 'CHR1A' && row.note === 'not written: its first sector is shorter than its record says'),
    `short-first-sector: CHR1A is not written, its first sector short (${JSON.stringify(short.rows)})`);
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
  for (const [selector, name] of [['a.zip', 'sample.d88-DiskNo4.zip'], ['table.files tbody a[download="MUS100"]', 'MUS100']]) {
    const [download] = await Promise.all([page.waitForEvent('download'), links.locator(selector).click()]);
    check(download.suggestedFilename() === name, `a click on the link downloads ${name} (${download.suggestedFilename()})`);
    const saved = readFileSync(await download.path());
    if (name.endsWith('.zip')) {
      const entries = unzipSync(saved);
      check(Object.keys(entries).length === expected.size + 1 && entries['.d88base'],
        `the downloaded ${name} holds ${expected.size} files and the record`);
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
  check(notes.state === 'not-image' && notes.problem && notes.status.startsWith('This file is not a D88 image') &&
    notes.rows.length === 0 && JSON.stringify(notes.parts) === '[]' && notes.report.includes('not a D88 image'),
    `a file that is no image says so as a problem, without DiskNo., messages or files (${notes.status}; ${notes.parts})`);
  const large = await section(before + 1);
  check(large.state === 'error' && large.status.includes('larger than the 128 MiB'), `a file over the limit says so (${large.status})`);
  const again = await section(before + 2);
  check(again.state === 'duplicate' && again.status.includes('same file') && again.files.length === 0,
    `the same file again says so (${again.status})`);
  check(await page.locator('section.image').nth(before + 2).locator('a[href="#image-1"]').count() === 1,
    'the same file again links to its first section');
  await heard(/^3 images done: .*3 images with problems/, "the summary of a batch with a file over the limit and the same file again");
  // Alone, each is said as it is.
  await page.setInputFiles('#images', [join(bad, 'too-large.d88')]);
  await heard(/^too-large\.d88 \(2\): This file is larger than the 128 MiB/, 'a file over the size limit');
  await page.setInputFiles('#images', [resolve(options.sample)]);
  await heard(/^sample\.d88 \(3\): This is the same file/, 'the same file again');
  await settled();
  await page.setInputFiles('#images', [join(bad, 'copy of sample.d88')]);
  await settled();
  compare('copy of sample.d88, after the bad input', await section(before + 5), nativeCut(resolve(options.sample)),
    nativeInfo(join(bad, 'copy of sample.d88')));
  // A section added far down comes into view, with the focus.
  const placed = await page.evaluate(() => {
    const node = document.activeElement;
    return { image: node.dataset.image, top: node.getBoundingClientRect().top, height: window.innerHeight };
  });
  check(placed.image === 'copy of sample.d88' && placed.top >= 0 && placed.top < placed.height,
    `the section of an image added last is in view and focused (${JSON.stringify(placed)})`);
}

// 3. By keyboard alone (the file input is the page's first stop, checked at the start):
// a DiskNo. changed with the arrow keys cuts again.
{
  const index = (await sectionCount()) - 1;
  const select = page.locator('section.image').nth(index).locator('select');
  // With the full report open, the choice stays in view while the section changes.
  await page.locator('section.image').nth(index).locator('.disks-part details').evaluate((node) => { node.open = true; });
  await select.focus();
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  await settled();
  const value = await select.inputValue();
  check(value === '2', `two steps down the DiskNo. choice give 2 (${value})`);
  check(await page.evaluate(() => document.activeElement.tagName) === 'SELECT', 'the choice keeps the focus while it cuts again');
  const top = await select.evaluate((node) => node.getBoundingClientRect().top);
  const height = await page.evaluate(() => window.innerHeight);
  check(top >= 0 && top < height && await page.locator('section.image').nth(index).locator('.disks-part details[open]').count() === 1,
    `the choice stays in view, the report open, after a DiskNo. change (top ${top} of ${height})`);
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

// 6. Zips of images: each D88 inside (by its content, whatever its name) an image of its
// own, named ZIP/PATH; a zip inside is not opened; a zip without an image says so; an
// entry over the size limit is not inflated, by its header or by what it inflates to.
{
  const zips = join(work, 'zips');
  mkdirSync(zips);
  const sample = readFileSync(resolve(options.sample));
  const disks = [];
  for (let at = 0; at + 0x20 <= sample.length; at += sample.readUInt32LE(at + 0x1c)) {
    disks.push(sample.subarray(at, at + sample.readUInt32LE(at + 0x1c)));
  }
  check(disks.length === 6, `the sample image splits into six disks (${disks.length})`);
  const entries = { 'disks/readme.txt': Buffer.from('Six disks.\n'), 'inner.zip': zipSync({ 'a.d88': disks[0] }) };
  disks.forEach((disk, i) => { entries[`disks/disk${i + 1}.d88`] = disk; });
  entries['copies/opening'] = disks[0];
  const expected = [...disks.map((disk, i) => [`disks/disk${i + 1}.d88`, disk]), ['copies/opening', disks[0]]];
  for (const [path, disk] of expected) {
    mkdirSync(join(zips, 'native', path, '..'), { recursive: true });
    writeFileSync(join(zips, 'native', path), disk);
  }
  writeFileSync(join(zips, 'six.zip'), zipSync(entries));
  writeFileSync(join(zips, 'none.zip'), zipSync({ 'readme.txt': Buffer.from('No image here.\n') }));
  writeFileSync(join(zips, 'one.zip'), zipSync({ 'GAME.D77': disks[0] }));
  const made = spawnSync('python3', ['-c', `import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED, compresslevel=9) as z:
    z.writestr('huge.d88', bytes(${ENTRY_LIMIT + 1}))`, join(zips, 'declared.zip')]);
  check(made.status === 0, `python3 makes a zip of an entry over the limit (${made.stderr})`);
  const huge = readFileSync(join(zips, 'declared.zip'));
  // The same entry, its header saying 1000 bytes: the local header's uncompressed size
  // and the central directory's.
  const lying = Buffer.from(huge);
  lying.writeUInt32LE(1000, 22);
  lying.writeUInt32LE(1000, lying.lastIndexOf(Buffer.from([0x50, 0x4b, 0x01, 0x02])) + 24);
  writeFileSync(join(zips, 'lying.zip'), lying);

  await page.setInputFiles('#images', ['six.zip', 'none.zip', 'declared.zip', 'lying.zip', 'one.zip'].map((name) => join(zips, name)));
  await settled();
  await heard(/^11 images done: 39 files written in all, 3 images with problems/, "the summary of the zips' images");
  const one = await section(await indexOf('one.zip'));
  check(one.status === 'A zip holding 1 D88 image, in the section below.', `one.zip: its section says what it holds (${one.status})`);
  for (const [path] of expected) {
    const at = await indexOf(`six.zip/${path}`);
    check(at >= 0, `six.zip/${path} has a section of its own`);
    if (at >= 0) {
      const native = join(zips, 'native', path);
      compare(`six.zip/${path}`, await section(at), nativeCut(native), nativeInfo(native), nativeAccount(native));
    }
  }
  const zip = await section(await indexOf('six.zip'));
  check(zip.state === 'zip' && zip.status === 'A zip holding 7 D88 images, each in a section below.', `six.zip: its section says what it holds (${zip.status})`);
  check(zip.text.includes('disks/readme.txt: not a D88 image') && zip.text.includes('inner.zip: a zip archive inside the archive: not opened'),
    `six.zip: the entries that are no image are listed (${zip.text})`);
  const none = await section(await indexOf('none.zip'));
  check(none.state === 'not-image' && none.problem && none.status === 'This zip holds no D88 image.' && none.text.includes('readme.txt: not a D88 image'),
    `none.zip says that it holds no image (${none.status})`);
  const declared = await section(await indexOf('declared.zip'));
  check(declared.state === 'not-image' && declared.text.includes('huge.d88: declared as 268,435,457 bytes, over the 256 MiB limit: not opened'),
    `declared.zip: an entry declared over the limit is not inflated (${declared.text})`);
  const lied = await section(await indexOf('lying.zip'));
  check(lied.state === 'not-image' && lied.text.includes('huge.d88: it inflates past 256 MiB: not opened'),
    `lying.zip: an entry that inflates past the limit is stopped (${lied.text})`);
  // The new image of an entry is named after the entry's base name.
  for (const [path, name] of [['six.zip/disks/disk1.d88', 'disk1-patched.d88'], ['six.zip/copies/opening', 'opening-patched.d88'],
    ['one.zip/GAME.D77', 'GAME-patched.D77']]) {
    const hint = await page.locator(`section[data-image="${path}"] .put-part .hint`).textContent();
    check(hint.includes(`into ${name}.`), `${path}: the files put back make ${name} (${hint})`);
  }
  const images = await page.evaluate(() => [...document.querySelectorAll('[data-image]')].filter((node) => node.tagName === 'SECTION').map((node) => node.dataset.image));
  check(new Set(images).size === images.length, `every section's data-image is its own (${images.join(', ')})`);
}

// 6b. Archives as people hold them, made by the system's tools: Japanese Windows' zip
// (Shift_JIS names, no UTF-8 flag, 0x5C as a trail byte), LZH and gzip each give exactly
// the plain image's files; a truncated zip is read from its local headers, its cut entry
// named once and counted as a problem; a 7z is told by name with what to do.
{
  const archives = join(work, 'archives');
  mkdirSync(archives);
  const samplePath = resolve(options.sample);
  const sample = readFileSync(samplePath);
  const plain = nativeCut(samplePath);
  const names = ['ゲーム/ディスク１.d88', 'ソフト表.d88'];
  writeFileSync(join(archives, 'sjis.zip'), zipSync(Object.fromEntries(names.map((name) => [name, sample])), true));
  copyFileSync(samplePath, join(archives, 'GAME.D88'));
  const lha = spawnSync('jlha', ['a', 'game.lzh', 'GAME.D88'], { cwd: archives });
  check(lha.status === 0, `jlha makes game.lzh (${lha.stderr})`);
  writeFileSync(join(archives, 'game.d88.gz'), spawnSync('gzip', ['-c', 'GAME.D88'], { cwd: archives, maxBuffer: 1 << 28 }).stdout);
  const two = zipSync({ 'first.d88': sample, 'second.d88': Buffer.concat([sample, sample]) });
  writeFileSync(join(archives, 'cut.zip'), two.subarray(0, Math.floor(two.length * 0.75)));
  const seven = spawnSync('7zz', ['a', '-bd', 'game.7z', 'GAME.D88'], { cwd: archives });
  check(seven.status === 0, `7zz makes game.7z (${seven.stderr})`);
  await page.click('#clear');
  await page.setInputFiles('#images', ['sjis.zip', 'game.lzh', 'game.d88.gz', 'cut.zip', 'game.7z'].map((name) => join(archives, name)));
  await settled();
  const said = await heard(/^\d+ images done: /, 'the summary of the archives');
  check(said.some((text) => /^7 images done: .*, 2 images with problems/.test(text)),
    `the announcement counts the truncated zip and the 7z as problems (${JSON.stringify(said)})`);
  for (const path of [...names.map((name) => `sjis.zip/${name}`), 'game.lzh/GAME.D88', 'game.d88.gz/GAME.D88', 'cut.zip/first.d88']) {
    const at = await indexOf(path);
    if (check(at >= 0, `${path} has a section of its own, its name readable`)) {
      const shown = await section(at);
      check(shown.state === 'done' && shown.files.length === plain.files.size &&
        shown.files.every((file) => plain.files.has(file.name) && sameBytes(file.bytes, plain.files.get(file.name))),
        `${path}: exactly the plain image's files, byte for byte (${shown.status})`);
    }
  }
  const sjis = await section(await indexOf('sjis.zip'));
  check(sjis.text.includes(`sjis.zip/${names[0]}`) && !sjis.problem, `sjis.zip lists its entries by their Japanese names (${sjis.text})`);
  const cut = await section(await indexOf('cut.zip'));
  check(cut.problem && cut.text.includes('read from their local headers') && cut.status.includes('1 entry not read: second.d88') &&
    cut.text.split('second.d88').length === 3, `cut.zip: recovered, its cut entry named once in its list and counted (${cut.status}; ${cut.text})`);
  const summary = await page.evaluate(() => [...document.querySelectorAll('#overview tbody tr')].map((row) => [row.dataset.image, row.cells[3].textContent]));
  check(summary.some(([image, problems]) => image === 'cut.zip' && problems.includes('second.d88')),
    `the summary has a row for the truncated zip with its problem (${JSON.stringify(summary)})`);
  const seven7 = await section(await indexOf('game.7z'));
  check(seven7.state === 'not-image' && seven7.status.includes('it is a 7z archive; extract it with an archiver first'),
    `game.7z is told by name, with what to do (${seven7.status})`);
  // The zip of all images names each archive's entries in folders of their paths.
  const all = await page.evaluate(async () => {
    const link = document.querySelector('#overview a.zip-all');
    return link ? Array.from(new Uint8Array(await (await fetch(link.href)).arrayBuffer())) : [];
  });
  const entries = all.length ? unzipSync(Uint8Array.from(all)) : {};
  check([...plain.files.keys()].every((name) => entries[`sjis.zip/${names[0]}/${name}`] && entries[`game.lzh/GAME.D88/${name}`]),
    `the zip of all images holds the archives' files under their readable names (${Object.keys(entries).slice(0, 3).join(' ')}…)`);
}

// 6c. Names that would drive a terminal, and bytes 80 FF and 5C: the page shows each
// entry's name and a disk name that does not decode exactly as d88info's report does
// (the programs' one rule, escapes in capitals, the backslash doubled), never a control
// character.
{
  const hostile = join(work, 'hostile');
  mkdirSync(hostile);
  const sample = readFileSync(resolve(options.sample));
  const made = spawnSync('python3', ['-c', `import sys, zipfile
class N(zipfile.ZipInfo):
    def _encodeFilenameFlags(self):
        return self.orig, self.flag_bits & ~0x800 | self.utf8
data = open(sys.argv[2], 'rb').read()
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    for stored, utf8 in [(b'\\x1b[2J\\x1b]52;c;aGk=\\x07.d88', 0), (b'\\x80\\xff\\\\.d88', 0),
            ('evil\\u202e88d.d88'.encode(), 0x800), (b'dir\\\\a.d88', 0)]:
        info = N(str(len(z.filelist)))
        info.orig, info.utf8, info.compress_type = stored, utf8, zipfile.ZIP_DEFLATED
        z.writestr(info, data)`, join(hostile, 'names.zip'), resolve(options.sample)]);
  check(made.status === 0, `python3 makes names.zip (${made.stderr})`);
  // The sample with its first disk named by bytes 80 FF 5C and ESC: no Shift_JIS.
  const renamed = Buffer.from(sample);
  renamed.fill(0, 0, 17);
  Buffer.from([0x80, 0xff, 0x5c, 0x1b]).copy(renamed, 0);
  writeFileSync(join(hostile, 'renamed.d88'), renamed);
  await page.click('#clear');
  await page.setInputFiles('#images', ['names.zip', 'renamed.d88'].map((name) => join(hostile, name)));
  await settled();
  const report = nativeInfo(join(hostile, 'names.zip'));
  const entries = report.split('\n').filter((line) => line.startsWith('names.zip: ')).map((line) => line.slice('names.zip: '.length));
  check(JSON.stringify(entries) === JSON.stringify(['\\x1B[2J\\x1B]52;c;aGk=\\x07.d88', '\\x80\\xFF\\\\.d88', 'evil\\u{202E}88d.d88', 'dir\\a.d88']),
    `d88info names the hostile entries by the rule (${JSON.stringify(entries)})`);
  for (const name of entries) {
    const at = await indexOf(`names.zip/${name}`);
    check(at >= 0 && (await section(at)).state === 'done', `names.zip/${name}: a section named as d88info names the entry`);
  }
  const images = await page.evaluate(() => [...document.querySelectorAll('section.image')].map((node) => node.dataset.image + node.textContent));
  check(images.every((text) => !/[\u0000-\u0009\u000b-\u001f\u007f-\u009f\u202a-\u202e\u2066-\u2069]/.test(text)),
    `no section shows a control character (${JSON.stringify(images.map((text) => text.slice(0, 60)))})`);
  const shown = await section(await indexOf('renamed.d88'));
  const native = /^ {2}name: "(.*)"$/m.exec(nativeInfo(join(hostile, 'renamed.d88')));
  check(native && native[1] === '\\x80\\xFF\\\\\\x1B' && shown.disks[0].text.includes(`, ${native[1]}: `),
    `renamed.d88: the disk name is shown as d88info shows its bytes (${native && native[1]}; ${shown.disks[0].text})`);
  compare('renamed.d88', shown, nativeCut(join(hostile, 'renamed.d88')), nativeInfo(join(hostile, 'renamed.d88')),
    nativeAccount(join(hostile, 'renamed.d88')));
}

// 7. More disks than the reader reads: the page says so; a run of disks with the same
// verdict is one line.
{
  const many = join(work, 'sixty-five.d88');
  writeFileSync(many, Buffer.concat(Array(65).fill(readFileSync(join(imagesDir, 'kind1')))));
  await page.setInputFiles('#images', [many]);
  await settled();
  const shown = await section(await indexOf('sixty-five.d88'));
  compare('sixty-five.d88', shown, nativeCut(many), nativeInfo(many), nativeAccount(many));
  check(shown.text.includes('Only the first 64 disks were read') && shown.disks.length === 1 && shown.disks[0].range === '0-63',
    `sixty-five.d88: the page says that only 64 disks were read, in one line for all (${JSON.stringify(shown.disks)})`);
  const replaced = shown.rows.filter((row) => row.outcome === 'replaced');
  check(replaced.length === 63 * 4 && replaced[0].note === 'replaced by the INTDRV of disk 63' && shown.rows[0].disk === 'disk 63',
    `sixty-five.d88: the files of disks 0 to 62 are replaced by disk 63's, which come first (${JSON.stringify(shown.rows[0])})`);
}

// 8. Twenty images at once: a summary at the top, in view and focused, with a link to
// each image's section, and one zip of all their files, a folder per image.
{
  await page.click('#clear');
  const twenty = catalogue.filter((path) => nativeCut(path).files.size > 0).slice(0, 20);
  check(twenty.length === 20, `twenty catalogue images yield files (${twenty.length})`);
  await page.setInputFiles('#images', twenty);
  check(await page.evaluate(() => document.activeElement.id) === 'overview', 'the summary of several images takes the focus');
  await settled();
  const written = twenty.reduce((sum, path) => sum + nativeCut(path).files.size, 0);
  await heard(new RegExp(`^20 images done: ${written} files written in all`), 'the summary of twenty images');
  check(await page.locator('#chosen').textContent() === '20 files chosen', 'the count of the files chosen stands beside the file input');
  const summary = await page.evaluate(async () => {
    const node = document.getElementById('overview');
    const link = node.querySelector('a.zip-all');
    return {
      rows: [...node.querySelectorAll('tbody tr')].map((row) => ({ image: row.dataset.image, href: row.querySelector('a').getAttribute('href'),
        target: document.querySelector(row.querySelector('a').getAttribute('href')).dataset.image, files: row.cells[2].textContent })),
      download: link && link.getAttribute('download'),
      bytes: link ? Array.from(new Uint8Array(await (await fetch(link.href)).arrayBuffer())) : [],
    };
  });
  check(summary.rows.length === 20 && summary.rows.every((row, i) => row.image === twenty[i].split('/').pop() && row.target === row.image &&
    row.files === String(nativeCut(twenty[i]).files.size)), `the summary lists each image with its files and a link to its section (${JSON.stringify(summary.rows.slice(0, 3))})`);
  const entries = unzipSync(Uint8Array.from(summary.bytes));
  const expected = new Map(twenty.flatMap((path) => {
    const { files, record } = nativeCut(path);
    return [...files, ...(record ? [['.d88base', record]] : [])].map(([name, bytes]) => [`${path.split('/').pop()}/${name}`, bytes]);
  }));
  check(summary.download === 'd88cut-images.zip' && Object.keys(entries).length === expected.size &&
    Object.entries(entries).every(([name, bytes]) => expected.has(name) && sameBytes(bytes, expected.get(name))),
    `the zip of all images holds each image's native files in a folder of its own (${Object.keys(entries).slice(0, 4).join(' ')}…)`);
  await fits(320, 'twenty images');
  await fits(1280, 'twenty images');
}

// 9. The memory of each image is released: after four images of 10 MB, no more than one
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

// 10. Edited files put back into an image, through the file input and dropped on the
// put area, against the native d88put on the same files: its -n listing, its messages,
// and the new image byte for byte; a file refused, or files that change nothing, leave
// nothing to download. The times are a person's: the image downloaded long ago, the
// files edited just now, and a file older than the image, which d88put without the
// folder's record takes as cut from an earlier image (stale) and puts with -f, the
// page's "Put it anyway". With the record (.d88base, from the page's zip) chosen among
// them, the files are judged by content, whatever their times.
{
  const dir = join(work, 'put');
  mkdirSync(dir);
  const image = join(dir, 'game.d88');
  copyFileSync(resolve(options.sample), image);
  const imageTime = new Date('2025-06-01T09:30:00.250Z');
  utimesSync(image, imageTime, imageTime);
  const flip = (bytes, ...offsets) => { for (const at of offsets) bytes[at] ^= 0xa5; return bytes; };
  const nativePut = (at, args) => {
    const run = spawnSync(resolve(options.d88put), args, { cwd: at });
    return { status: run.status, lines: run.stdout.toString('latin1').split('\n').filter((line) => line !== ''),
      messages: shiftJis.decode(run.stderr).split('\n').filter((line) => line !== '') };
  };
  // An image that moved on since a folder was cut from it: game.d88 with byte 20 of
  // CHR1A changed. A record cut from it holds a CHR1A that game.d88 does not.
  const moved = join(dir, 'moved.d88');
  {
    const at = join(dir, 'moved-files');
    mkdirSync(at);
    writeFileSync(join(at, 'CHR1A'), flip(Buffer.from(nativeCut(image).files.get('CHR1A')), 20));
    check(nativePut(at, [image, moved]).status === 0, 'the moved image is written');
  }
  // A directory of files: the cut (of `from`, with DiskNo. `cutDiskNo`), each changed by
  // `edit`, saved now, those named in `times` that many milliseconds after the image
  // (before it when negative; `all` for every file), with the cut's record when asked.
  const files = (label, { diskNo, cutDiskNo, edit, times = {}, record }) => {
    const at = join(dir, label);
    mkdirSync(at);
    const now = new Date();
    const cut = nativeCut(record === 'moved' ? moved : image, cutDiskNo ?? diskNo);
    for (const [name, bytes] of cut.files) {
      const edited = edit(name, Buffer.from(bytes));
      if (!edited) continue;
      writeFileSync(join(at, name), edited);
      const offset = name in times ? times[name] : times.all;
      const time = offset !== undefined ? new Date(imageTime.getTime() + offset) : now;
      utimesSync(join(at, name), time, time);
    }
    if (record) writeFileSync(join(at, '.d88base'), cut.record);
    return at;
  };
  const ready = (counts) => new RegExp(`^game\\.d88: ${counts}: game-patched\\.d88 is ready\\.$`);
  const map1 = 'With the first disk taken as the map disk 1 \\(Glassland\\): ';
  const edited = (target, ...offsets) => (name, bytes) => (name === target ? flip(bytes, ...offsets) : bytes);
  const day = 86400000;
  const cases = [
    { label: 'CHR1A edited', edit: edited('CHR1A', 0, 1, 100, 3000), said: ready('1 file changed, 30 unchanged') },
    { label: 'CHR1A edited, older than the image', times: { CHR1A: -day }, edit: edited('CHR1A', 0, 1, 100, 3000),
      said: /^game\.d88: Nothing would change in the image \(no file changed, 30 unchanged, 1 older than the image, not put\): CHR1A is taken as cut from an earlier image; if it is your edit, choose "Put it anyway"; there is no new image\.$/,
      force: 'CHR1A', forcedSaid: ready('1 file changed, 30 unchanged') },
    // Half a second newer than the image is newer: the times reach d88put to the
    // millisecond, not as whole seconds, which it would take as equal.
    { label: 'CHR1A edited half a second after the image', times: { CHR1A: 500 }, edit: edited('CHR1A', 2), said: ready('1 file changed, 30 unchanged') },
    { label: 'untouched', edit: (name, bytes) => bytes,
      said: /^game\.d88: Nothing would change in the image \(no file changed, 31 unchanged\); there is no new image\.$/ },
    { label: 'CHR1A a byte short', edit: (name, bytes) => (name === 'CHR1A' ? bytes.subarray(1) : flip(bytes, 5)),
      said: /^game\.d88: Nothing was put back, refused: CHR1A; there is no new image\.$/ },
    // With the record, every file a day older than the image: judged by content.
    { label: 'CHR1A edited, with the record, every file older than the image', record: 'image', times: { all: -day },
      edit: edited('CHR1A', 3, 4), said: ready('1 file changed, 30 unchanged') },
    // The record's CHR1A, the image's and the file's all differ at byte 20: refused, and
    // put anyway as d88put -f puts it.
    { label: 'CHR1A and the image both changed since the record', record: 'moved',
      edit: (name, bytes) => (name === 'CHR1A' ? Object.assign(bytes, { 20: bytes[20] ^ 0x0f }) : bytes),
      said: /^game\.d88: Nothing was put back, refused: CHR1A; there is no new image\.$/,
      force: 'CHR1A', forcedSaid: ready('1 file changed, 30 unchanged') },
    { label: 'MUS100 edited with DiskNo. 4', diskNo: 4, edit: edited('MUS100', 7), said: new RegExp(`^game\\.d88: ${map1}1 file changed, 6 unchanged: game-patched\\.d88 is ready\\.$`) },
    // Files that d88put leaves out are told why: another disk's file, a near name.
    { label: 'MUS100 edited with DiskNo. 4, with a file of another disk and a near name', diskNo: 4,
      edit: edited('MUS100', 8), extraFiles: ['CHR1A', 'MUS101 (1)'],
      leftOut: ['CHR1A: not in the files of the map disk 1 (Glassland)', 'MUS101 (1): named MUS101 (1): rename it MUS101 to put it back'],
      said: new RegExp(`^game\\.d88: ${map1}1 file changed, 6 unchanged: game-patched\\.d88 is ready\\.$`) },
    { label: 'MUS100 edited with DiskNo. 4, with the record', diskNo: 4, record: 'image', times: { all: -day }, edit: edited('MUS100', 9),
      said: new RegExp(`^game\\.d88: ${map1}1 file changed, 6 unchanged: game-patched\\.d88 is ready\\.$`) },
    // No DiskNo. chosen, but the record holds that the files were cut with DiskNo. 4:
    // d88put follows it, and so does the page.
    { label: 'MUS100 edited, the record cut with DiskNo. 4, none chosen', cutDiskNo: 4, record: 'image', edit: edited('MUS100', 10),
      said: new RegExp(`^game\\.d88: ${map1}1 file changed, 6 unchanged: game-patched\\.d88 is ready\\.$`) },
    { label: 'CHR1A alone, dropped', drop: 'put', edit: (name, bytes) => (name === 'CHR1A' ? flip(bytes, 9) : null),
      said: ready('1 file changed, 30 not chosen') },
    // An edited file dropped anywhere on the page goes to the put of the image shown.
    { label: 'CHR1A alone, dropped on the page', drop: 'page', edit: (name, bytes) => (name === 'CHR1A' ? flip(bytes, 11) : null),
      said: ready('1 file changed, 30 not chosen') },
    { label: 'no file of the plan', extra: true, edit: () => null,
      said: /^game\.d88: Nothing was put back, none of the files chosen is one that d88cut cuts from this image; there is no new image\.$/ },
  ];
  await page.setInputFiles('#images', [image]);
  await settled();
  const at = await indexOf('game.d88');
  const put = page.locator('section.image').nth(at).locator('.put-part');
  const putDone = () => page.waitForFunction((at) => !['queued', 'running'].includes(
    document.querySelectorAll('section.image')[at].querySelector('.put-part').dataset.state), at, { timeout: 60000 });
  await heard(/^game\.d88: /, 'the cut of game.d88');
  // The section's skip link leads to its put.
  check(await page.locator('section.image').nth(at).locator('a.skip-put').getAttribute('href') === `#${await put.getAttribute('id')}`,
    'game.d88: a skip link leads from the top of its section to its put');
  const drop = async (where, paths) => {
    const transfer = await page.evaluateHandle((entries) => {
      const data = new DataTransfer();
      for (const [name, bytes, lastModified] of entries) data.items.add(new File([Uint8Array.from(bytes)], name, { lastModified }));
      return data;
    }, paths.map((path) => [path.split('/').pop(), Array.from(readFileSync(path)), statSync(path).mtimeMs]));
    await where.dispatchEvent('dragover', { dataTransfer: transfer });
    await where.dispatchEvent('drop', { dataTransfer: transfer });
  };
  const removeAll = async () => {
    if (await put.locator('button.remove-all').count() === 0) return;
    await put.locator('button.remove-all').click();
    await putDone();
    check(await put.locator('.put-chosen-files li').count() === 0 && await put.locator('table.put-check').count() === 0,
      'removing every chosen file leaves no file and no check');
  };
  // What the put shows, against d88put -n and d88put on the folder `from`, with -f for
  // each name of `forced` and the DiskNo. `diskNo`.
  const comparePut = async (label, from, { forced = [], diskNo }, { said, leftOut, judged }) => {
    const shown = await put.evaluate(async (node) => {
      const link = node.querySelector('a.patched');
      const rows = [...node.querySelectorAll('table.put-check tbody tr')];
      return {
        state: node.dataset.state,
        lines: rows.map((row) => row.dataset.line),
        folded: rows.map((row) => row.closest('details') !== null),
        states: rows.map((row) => row.dataset.state),
        judged: rows.map((row) => row.dataset.judged || ''),
        words: rows.map((row) => row.cells[1].textContent),
        leftOut: [...node.querySelectorAll('.put-left-out li')].map((li) => li.textContent),
        messages: [...node.querySelectorAll('ul.messages li')].map((li) => ({ text: li.querySelector('.text').textContent,
          meaning: li.querySelector('.meaning') ? li.querySelector('.meaning').textContent : '' })),
        problem: node.querySelector('.put-status').classList.contains('problem'),
        download: link && link.getAttribute('download'),
        bytes: link ? Array.from(new Uint8Array(await (await fetch(link.href)).arrayBuffer())) : null,
        text: node.textContent,
        visible: node.innerText,
      };
    });
    noPlaceholder(label, shown.visible);
    check(!/\b1 bytes\b|directory|\b0 unchanged/.test(shown.text), `${label}: the put says "1 byte", never "directory" nor "0 unchanged" (${shown.text})`);
    check(shown.words.every((words, i) => !/^changed: /.test(words) || words.startsWith(`changed: ${/\((\d+) bytes\)/.exec(shown.lines[i])[1] === '1' ? '1 byte differs' : `${/\((\d+) bytes\)/.exec(shown.lines[i])[1]} bytes differ`}`)),
      `${label}: the check's words count the bytes (${shown.words.filter((words) => /^changed/.test(words)).join('; ')})`);
    check(shown.lines.every((line, i) => !line.startsWith('stale ') ||
      /^not put: the file is older than the image .*choose "Put it anyway" Put it anyway$/.test(shown.words[i])),
      `${label}: a file older than the image is told so, with "Put it anyway" beside it (${shown.words.join('; ')})`);
    // The files that change or need a choice come first; unchanged and unchosen ones
    // are folded below them.
    check(shown.states.every((state, i) => shown.folded[i] === ['unchanged', 'absent'].includes(state)) &&
      shown.folded.every((folded, i) => !folded || shown.folded.slice(i).every(Boolean)),
      `${label}: the files that change come first, the others folded (${shown.states.join(' ')})`);
    check(shown.states.every((state, i) => state === 'absent' ? shown.judged[i] === '' : shown.judged[i] === judged),
      `${label}: each file chosen is judged by ${judged === 'record' ? 'the record' : 'its time'} (${shown.judged.join(' ')})`);
    if (leftOut) check(JSON.stringify(shown.leftOut) === JSON.stringify(leftOut), `${label}: the files left out are told why (${JSON.stringify(shown.leftOut)})`);
    const options = forced.flatMap((name) => ['-f', name]);
    const diskNoArg = diskNo ? [String(diskNo)] : [];
    const listing = nativePut(from, ['-n', ...options, image, ...diskNoArg]);
    const native = nativePut(from, [...options, image, join(from, 'new.d88'), ...diskNoArg]);
    // The files of the folder that d88put -n names as not put or misnamed, the page
    // names under "Left out", with the page's words for why.
    const aside = listing.lines.filter((line) => /^(not put|misnamed) \.\.\. /.test(line));
    const checked = listing.lines.filter((line) => !aside.includes(line));
    check(JSON.stringify([...shown.lines].sort()) === JSON.stringify([...checked].sort()),
      `${label}: the check is that of d88put -n\n--- page\n${shown.lines.join('\n')}\n--- d88put -n\n${checked.join('\n')}`);
    check(aside.every((line) => shown.leftOut.some((out) => line.endsWith(` ... ${out.slice(0, out.indexOf(': '))}`) ||
      line.includes(` ... ${out.slice(0, out.indexOf(': '))} (`))),
      `${label}: what d88put -n sets aside, the page leaves out (${aside.join('; ')})`);
    const changes = checked.some((line) => line.startsWith('changed ... '));
    check(JSON.stringify(shown.messages.map((m) => m.text)) === JSON.stringify(native.status === 0 && changes ? native.messages : listing.messages) &&
      shown.messages.every((m) => m.meaning !== ''), `${label}: d88put's messages, each with its meaning (${JSON.stringify(shown.messages)})`);
    if (native.status === 0 && changes) {
      check(shown.state === 'done' && !shown.problem && shown.download === 'game-patched.d88' &&
        shown.bytes && sameBytes(shown.bytes, readFileSync(join(from, 'new.d88'))),
        `${label}: game-patched.d88 is the native d88put's new image (${shown.state}, ${shown.download})`);
    } else {
      // A put that puts nothing is a problem, and offers no "patched" image.
      check(shown.state === 'refused' && shown.problem && shown.bytes === null && !/is ready/.test(shown.text),
        `${label}: ${native.status === 0 ? 'nothing changes' : `refused as d88put refuses (exit ${native.status})`}, nothing to download (${shown.state}, ${shown.download})`);
    }
    await heard(said, `${label}: the outcome of the put`);
  };
  const selectDiskNo = async (label, diskNo) => {
    if (await page.locator('section.image').nth(at).locator('select').inputValue() === String(diskNo || '')) return;
    const chosen = await put.locator('table.put-check').count() > 0;
    await page.locator('section.image').nth(at).locator('select').selectOption(String(diskNo || ''));
    // Files chosen already are checked again, in view, for the disk now chosen.
    if (chosen) {
      const status = await put.locator('.put-status').textContent();
      const state = await put.getAttribute('data-state');
      check(['queued', 'running'].includes(state) && status.endsWith('the files are checked again…'),
        `${label}: a DiskNo. chosen after the files says that they are checked again (${state}: ${status})`);
    }
    await settled();
    await putDone();
    await page.evaluate(() => window.announced.splice(0));
  };
  for (const one of cases) {
    const { label, diskNo, drop: dropOn, extra, extraFiles, force, forcedSaid } = one;
    await removeAll();
    await selectDiskNo(label, diskNo);
    const from = files(label.replace(/\W+/g, '-'), one);
    if (extra) writeFileSync(join(from, 'notes.txt'), 'not a file of the game\n');
    for (const name of extraFiles || []) writeFileSync(join(from, name), nativeCut(image).files.get(name.replace(/ \(1\)$/, '')) || Buffer.alloc(16));
    const paths = readdirSync(from).sort().map((name) => join(from, name));
    if (dropOn) {
      const before = await sectionCount();
      await drop(dropOn === 'put' ? put : page.locator('main'), paths);
      check(await sectionCount() === before, `${label}: edited files dropped are no images`);
    } else {
      await put.locator('input[type=file]').first().setInputFiles(paths);
    }
    await putDone();
    const judged = one.record ? 'record' : 'time';
    await comparePut(label, from, { diskNo }, { said: one.said, leftOut: one.leftOut, judged });
    if (force) {
      await put.locator(`button.force[aria-label="Put it anyway: ${force}"]`).click();
      await putDone();
      await comparePut(`${label}, put anyway`, from, { forced: [force], diskNo }, { said: forcedSaid, judged });
    }
  }
  // A second choice adds to the first, a file of the same name replacing its earlier
  // copy (and said so); a file removed is checked no more.
  await removeAll();
  await selectDiskNo('a second choice', 0);
  {
    const first = files('first-choice', { edit: edited('CHR1A', 12) });
    const second = files('second-choice', { edit: (name, bytes) => (name === 'CHR1A' ? flip(bytes, 13) : name === 'MUS100' ? flip(bytes, 14) : null) });
    await put.locator('input[type=file]').first().setInputFiles(readdirSync(first).map((name) => join(first, name)));
    await putDone();
    await put.locator('input[type=file]').first().setInputFiles(['CHR1A', 'MUS100'].map((name) => join(second, name)));
    await putDone();
    const replaced = await put.locator('.put-replaced').textContent();
    check(replaced === 'CHR1A and MUS100: each file chosen now replaces the one of its name chosen before.',
      `files chosen again say that they replace the earlier ones (${replaced})`);
    check(await put.locator('.put-chosen-files li').count() === 31, 'a second choice adds to the first: 31 files chosen');
    const both = join(dir, 'both-choices');
    mkdirSync(both);
    for (const name of readdirSync(first)) copyFileSync(join(first, name), join(both, name));
    for (const name of ['CHR1A', 'MUS100']) copyFileSync(join(second, name), join(both, name));
    await comparePut('a second choice', both, {}, { said: ready('2 files changed, 29 unchanged'), judged: 'time' });
    await put.locator('button[aria-label="Remove MUS100"]').click();
    await putDone();
    rmSync(join(both, 'MUS100'));
    await comparePut('a second choice, MUS100 removed', both, {}, { said: ready('1 file changed, 29 unchanged, 1 not chosen'), judged: 'time' });
    // An image dropped on the put area is opened as an image, the files chosen kept.
    const before = await sectionCount();
    const other = join(dir, 'other.d88');
    copyFileSync(resolve(options.sample), other);
    await drop(put, [other]);
    await settled();
    check(await sectionCount() === before + 1 && await put.locator('.put-chosen-files li').count() === 30,
      'an image dropped on the put area is opened as an image, and the files chosen stay');
  }
  // The meaning of a refusal names the file and its sizes.
  await removeAll();
  await put.locator('input[type=file]').first().setInputFiles(readdirSync(join(dir, 'CHR1A-a-byte-short')).map((name) => join(dir, 'CHR1A-a-byte-short', name)));
  await putDone();
  const meanings = await put.locator('ul.messages .meaning').allTextContents();
  check(meanings[0] === `CHR1A: ${nativeCut(image).files.get('CHR1A').length - 1} / ${nativeCut(image).files.get('CHR1A').length}: ` +
    "the file's size is not the size that d88cut cuts; nothing is written.", `the wrong size's meaning names the file and its sizes (${meanings[0]})`);
  await fits(320, 'files put back');
}

// 11. A phone-sized window: nothing wider than the window.
await fits(320, 'large images');

const offline = requests.filter((url) => !/^(file|data|blob):/.test(url));
check(offline.length === 0, `no request but file:, data: and blob: (${offline.join(' ')})`);
await browser.close();

console.log(`web_end_to_end: ${catalogue.length + 42} images, ${checks} checks, ${failures} failed`);
process.exit(failures === 0 ? 0 : 1);
