// SPDX-License-Identifier: MIT
// The page's reading of the programs' output (web/reading.mjs), in Node: the module's
// tables, d88cut's output paired with the plan, each image's outcome in a few words,
// the names that the page gives or suggests, an archive's entries by the archive
// reader's verdicts, and the zips the page writes.
//   node --test web_reading_test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  readTables, readCut, planRows, cutOutcome, verdictOf, diskLines, notImageWhy, patchedName, nearName, leftOut,
  putCounts, checkWords, meaningOf, entryName, safePath, entryWhy, messageWords, mayForce, judgedBy, putDiskNo,
} from '../web/reading.mjs';
import { readFileSync } from 'node:fs';
import { makeZip, crc32 } from '../web/zip-writer.mjs';

// The module's tables as WebDiskKinds and WebMessages give them, cut down to two disks.
const tables = readTables(
  '1\topening disk\t\u30aa\u30fc\u30d7\u30cb\u30f3\u30b0\u30c7\u30a3\u30b9\u30af\u3092\u8a8d\u8b58\u3057\u307e\u3057\u305f.\tthe opening disk was recognised\tINTDRV OP1\n' +
  '4\tmap disk 1 (Glassland)\tMAP1\u3092\u8a8d\u8b58\u3057\u307e\u3057\u305f.\tthe map disk 1 (Glassland) was recognised\tMUS100 MUS101\n',
  'unreadable_sectors\t%s: \u8aad\u307f\u8fbc\u3081\u306a\u3044\u30bb\u30af\u30bf\u304c\u3042\u308a\u307e\u3057\u305f.\tsome sectors could not be read\n' +
  'write_failed\t%s: \u30d5\u30a1\u30a4\u30eb\u306b\u66f8\u304d\u8fbc\u3081\u307e\u305b\u3093.\tthe file cannot be written\n' +
  'some_new_word\tNEW %s\tsomething the page has no words for\n');
const [opening, map1] = tables.kinds;

// Lines as the module's streams give them: d88cut's output is Shift_JIS, and these
// are ASCII or, for the messages, encoded as the programs encode them.
const sjis = { '\u8aad\u307f\u8fbc\u3081\u306a\u3044\u30bb\u30af\u30bf\u304c\u3042\u308a\u307e\u3057\u305f.':
  [0x93, 0xC7, 0x82, 0xDD, 0x8D, 0x9E, 0x82, 0xDF, 0x82, 0xC8, 0x82, 0xA2, 0x83, 0x5A, 0x83, 0x4E, 0x83, 0x5E, 0x82, 0xAA, 0x82, 0xA0, 0x82, 0xE8, 0x82, 0xDC, 0x82, 0xB5, 0x82, 0xBD, 0x2E] };
const line = (stream, text) => {
  const bytes = [];
  for (const [part, japanese] of text.split(/(\u8aad.*\.)/).map((piece) => [piece, sjis[piece]])) {
    bytes.push(...(japanese || [...Buffer.from(part, 'latin1')]));
  }
  return { stream, bytes: Uint8Array.from([...bytes, 10]) };
};
const cutting = (name) => line('out', `cutting ... ${name}`);
const disk = (index, verdict, files = [], implausible = []) => ({ index, name: `DISK ${index}`, implausible, truncated_by: 0, verdict, files });
const opens = { action: 'extract', kind: 1, kind_name: 'opening disk', reason: null };
const skips = (reason) => ({ action: 'skip', kind: null, kind_name: null, reason });
const full = (name) => ({ name, outcome: 'full', reason: null });

test('a message about a file marks its latest cut, not a later one of the same name', () => {
  const { cuts, shown } = readCut({ lines: [cutting('INTDRV'), line('err', 'INTDRV: \u8aad\u307f\u8fbc\u3081\u306a\u3044\u30bb\u30af\u30bf\u304c\u3042\u308a\u307e\u3057\u305f.'), cutting('INTDRV')] }, tables, '');
  assert.deepEqual(cuts.map((cut) => [...cut.marks]), [['read only in part'], []]);
  assert.equal(shown[0].meaning, 'INTDRV: some sectors could not be read; the file holds zeros in their place.');
});

test('a message the page has no words for says what the module says it means, whole', () => {
  const known = tables.messages.find((one) => one.word === 'some_new_word');
  assert.equal(meaningOf(known, 'X', tables.kinds, ''), 'X: something the page has no words for.');
});

test('under a DiskNo. a recognition message means the disk taken as chosen, never recognised', () => {
  assert.equal(meaningOf(map1.message, undefined, tables.kinds, '4'), 'Taken as the map disk 1 (Glassland), as chosen.');
  assert.equal(meaningOf(map1.message, undefined, tables.kinds, ''), 'The map disk 1 (Glassland) was recognised.');
  assert.match(verdictOf(disk(0, opens), map1).text, /^taken as the map disk 1 \(Glassland\), as chosen/);
  assert.equal(verdictOf(disk(1, opens), map1).text, 'not read: the game disk chosen is the first disk only');
});

test('the file that remains of several disks is the one the account names, else the last cut written', () => {
  const account = { disks: [disk(0, opens, [full('INTDRV'), full('OP1')]), disk(1, opens, [full('INTDRV'), full('OP1')])] };
  const cuts = ['INTDRV', 'OP1', 'INTDRV', 'OP1'].map((name) => ({ name, marks: new Set(), failed: false }));
  assert.deepEqual(planRows(account, null, cuts).map((row) => `${row.name}@${row.disk}:${row.outcome}`),
    ['INTDRV@0:replaced', 'OP1@0:replaced', 'INTDRV@1:written', 'OP1@1:written']);
  account.disks[0].files[0].remains = true;
  account.disks[1].files[0].remains = false;
  assert.deepEqual(planRows(account, null, cuts.map((cut) => ({ ...cut }))).slice(0, 3).map((row) => row.outcome), ['written', 'replaced', 'replaced']);
  // A later write that failed leaves the earlier file.
  const failed = cuts.map((cut, i) => ({ ...cut, failed: i === 2 ? 'the file could not be written' : false }));
  assert.deepEqual(planRows(account, null, failed).map((row) => row.outcome).slice(0, 3), ['written', 'replaced', 'not_written']);
});

test('an image is a problem when it wrote no file, skipped a disk or holds a file not written in full', () => {
  const row = (name, outcome, marks = []) => ({ name, outcome, cut: outcome === 'written' ? { marks: new Set(marks) } : null });
  const cases = [
    { label: 'all written', disks: [disk(0, opens)], rows: [row('INTDRV', 'written')], short: '' },
    { label: 'a blank disk', disks: [disk(0, skips('no_probe_matched'))], rows: [], short: 'no game disk found',
      message: /^No file was written: no game disk found; if you know which game disk it is, choose it under "Which game disk the first disk is"\.$/ },
    { label: 'a skipped disk behind', disks: [disk(0, opens), disk(1, skips('no_probe_matched'))], rows: [row('INTDRV', 'written')],
      short: 'disk 1 is not a game disk' },
    { label: 'files not written', disks: [disk(0, opens)], rows: [row('OP1', 'not_written'), row('OP2', 'not_written'), row('INTDRV', 'written', ['read only in part'])],
      short: '2 files not written; 1 file read in part', message: /not written: OP1 and OP2/ },
    { label: 'many skipped', disks: [0, 1, 2, 3, 4, 5].map((i) => disk(i, i % 2 ? skips('no_probe_matched') : opens)), rows: [row('INTDRV', 'written')],
      short: '3 disks are not game disks', message: /; disks 1, 3 and 5 are not game disks\.$/ },
    { label: 'two skipped in a row', disks: [disk(0, opens), disk(1, skips('no_probe_matched')), disk(2, skips('no_probe_matched'))],
      rows: [row('INTDRV', 'written')], short: 'disks 1 and 2 are not game disks' },
  ];
  for (const { label, disks, rows, short, message } of cases) {
    const outcome = cutOutcome({ account: { disks }, rows, kind: null, status: 0 });
    assert.equal(outcome.short, short, label);
    assert.equal(outcome.problem, short !== '', label);
    if (message) assert.match(outcome.message, message, label);
  }
});

test('a run of disks with the same verdict is one line, and only the first disk is told to try a DiskNo.', () => {
  const lines = diskLines({ disks: [disk(0, skips('no_probe_matched')), disk(1, skips('no_probe_matched'))].map((one) => ({ ...one, name: 'X' })) }, null);
  assert.equal(lines.length, 2);
  assert.match(lines[0].text, /choose it under "Which game disk the first disk is"$/);
  assert.match(lines[1].text, /the game disk can be chosen for the first disk only/);
  assert.doesNotMatch(verdictOf(disk(0, skips('no_probe_matched'), [], ['media_type']), null).text, /Which game disk/);
});

test('the names the page gives and suggests', () => {
  for (const [name, patched] of [['GAME.D77', 'GAME-patched.D77'], ['game.d88', 'game-patched.d88'], ['six.zip/copies/opening', 'opening-patched.d88'],
    ['a.b.d88', 'a.b-patched.d88'], ['game-patched.d88', 'game-patched-2.d88'], ['game-patched-2.d88', 'game-patched-3.d88']]) {
    assert.equal(patchedName(name), patched, name);
  }
  for (const [name, near] of [['CHR1A (1)', 'CHR1A'], ['chr1a', 'CHR1A'], ['OP1.bin', 'OP1'], ['OP1 (2).bin', 'OP1'], ['CHR1A', null], ['notes.txt', null]]) {
    assert.equal(nearName(name, ['CHR1A', 'OP1']), near, name);
  }
  // d88put may list nothing (none of the files is one it takes): the plan still names them.
  assert.deepEqual(leftOut(['MUS100', 'INTDRV', 'mus101', 'notes.txt'], new Set(['MUS100']), map1.files, tables.kinds, map1).map((one) => one.why),
    ['not in the files of the map disk 1 (Glassland)', 'named mus101: rename it MUS101 to put it back', 'not a file of the game']);
  assert.deepEqual(leftOut(['OP1.bin'], new Set(), ['INTDRV', 'OP1'], tables.kinds, null).map((one) => one.why),
    ['named OP1.bin: rename it OP1 to put it back']);
  assert.match(notImageWhy('GAME.DSK', 100).message, /convert it to D88/);
  assert.equal(notImageWhy('x', 0).short, 'empty file');
});

test("a put's counts never say zero, and a byte is one byte", () => {
  assert.equal(putCounts([{ state: 'changed' }, { state: 'absent' }, { state: 'absent' }]), '1 file changed, 2 not chosen');
  assert.equal(putCounts([{ state: 'unchanged' }]), 'no file changed, 1 unchanged');
  assert.equal(putCounts([{ state: 'stale' }, { state: 'unchanged' }]), 'no file changed, 1 unchanged, 1 older than the image, not put');
  assert.match(checkWords({ state: 'stale', detail: 'not newer than the image: -f CHR1A puts it' }), /older than the image.*choose "Put it anyway"$/);
  assert.equal(checkWords({ state: 'changed', detail: '1 bytes' }), 'changed: 1 byte differs');
  assert.equal(checkWords({ state: 'changed', detail: '1,024 bytes' }), 'changed (1,024 bytes)');
  assert.equal(checkWords({ state: 'changed', detail: '3000 bytes' }), 'changed: 3,000 bytes differ');
});

// Every message that the module names for the page (web/entry.cpp's tables) has the
// page's words, and they show no placeholder of the programs' patterns, whatever stands
// at each %s.
test("every message of d88cut's and d88put's has the page's words, with no placeholder", () => {
  const source = readFileSync(new URL('../web/entry.cpp', import.meta.url), 'utf8');
  const words = [...source.matchAll(/\{"(\w+)", &k\w+Message\}/g)].map((match) => match[1]);
  assert.ok(words.length > 30, `the tables of entry.cpp are read (${words.length} words)`);
  for (const word of words) {
    const says = messageWords(word);
    assert.ok(says, `${word} has the page's words`);
    for (const [value, second] of [['CHR1A', '4'], ['OP2, OP1: OP2 0x02B8-0x02B9 (696-697): cut 41 42, image 43 44; -f OP2', '.d88base'],
      ['OP2 (OP1)', 'OP2.kept-1'], ['OP2 (-f OP2)', 'game.d88']]) {
      const text = says(value, second);
      assert.doesNotMatch(text, /\b(?:NAMES?|OTHER|RUNS|PLANNED|SECTORS|NEWIMAGE|undefined)\b|%s/, `${word}: ${text}`);
    }
  }
  // The page has no -f: its words for the messages that name it say "Put it anyway".
  for (const [word, value] of [['stale', 'OP2 (-f OP2)'], ['over_kept', 'OP2, OP1: OP2 0x02B8 (696): 41, OP1 0x0BB8 (3000): 30; -f OP2'],
    ['base_conflict', 'CHR1A: 0x0014 (20): cut 41, image 42, file 43; -f CHR1A']]) {
    assert.doesNotMatch(messageWords(word)(value), /-f /, word);
    assert.match(messageWords(word)(value), /"Put it anyway"/, word);
  }
});

test('a file put all the same, and how each file is judged', () => {
  const record = { state: 'valid', diskNo: 4, entries: new Map([['MUS100', 4], ['CHR1A', 0]]) };
  assert.equal(putDiskNo(null, record), 4);
  assert.equal(putDiskNo(map1, null), 4);
  assert.equal(putDiskNo(null, { state: 'damaged' }), 0);
  assert.equal(judgedBy({ name: 'MUS100', state: 'changed' }, record, 4), 'record');
  // An entry cut under another DiskNo. counts not: the file is judged by its time.
  assert.equal(judgedBy({ name: 'CHR1A', state: 'stale' }, record, 4), 'time');
  assert.equal(judgedBy({ name: 'MUS101', state: 'absent' }, record, 4), '');
  assert.equal(judgedBy({ name: 'MUS100', state: 'changed' }, null, 0), 'time');
  assert.ok(mayForce({ state: 'stale' }));
  assert.ok(mayForce({ state: 'refused', detail: 'bytes that the image too changed since they were cut here' }));
  assert.ok(!mayForce({ state: 'refused', detail: '3263 bytes, not 3264' }));
});

test('an archive entry\'s name is the programs\' own, a cut one marked, and placed safely in a zip', () => {
  // The listing's form, as d88info's report writes it: the page escapes nothing itself.
  assert.equal(entryName({ encoding: 'e', shown: 'A\\\\\\xFF', nameBytes: Uint8Array.from([0x41, 0x5C, 0xFF]), nameCut: true }), 'A\\\\\\xFF\u2026');
  assert.equal(entryName({ encoding: 'u', shown: '\\x1B[2J.d88', nameBytes: Buffer.from('\x1b[2J.d88'), nameCut: false }), '\\x1B[2J.d88');
  for (const [path, safe] of [['game.zip/../../etc/x', 'game.zip/_/_/etc/x'], ['game.zip//etc/x', 'game.zip/etc/x'],
    ['game.zip/C:\\disk\\a.d88/OP1', 'game.zip/C_/disk/a.d88/OP1'], ['a.lzh/./b', 'a.lzh/b'], ['/', '_']]) {
    assert.equal(safePath(path), safe, path);
  }
});

test('an archive entry not handed over says why, damage and refusals as problems', () => {
  const entry = (fields) => ({ nameKind: '', state: 'readable', damage: '', method: 'deflate', size: 10, blob: { size: 10 }, ...fields });
  assert.equal(entryWhy(entry({})), null);
  for (const [fields, why, problem] of [
    [{ nameKind: 'zip archive', blob: undefined }, 'a zip archive inside the archive: not opened', false],
    [{ kind: 'LZH archive', blob: undefined }, 'an LZH archive inside the archive: not opened', false],
    [{ state: 'encrypted' }, 'encrypted: not read; extract it with its password, then choose the image here', true],
    [{ state: 'unknown_method', method: 'method 14' }, 'compressed by method 14, which the page does not read', true],
    [{ state: 'too_large', size: 268435457 }, 'declared as 268,435,457 bytes, over the 256 MiB limit: not opened', true],
    [{ state: 'cut_off' }, 'corrupt: its data runs past the end of the file', true],
    [{ damage: 'its CRC does not match its data', blob: undefined }, 'corrupt: its CRC does not match its data', true],
    [{ damage: 'it inflates past 256 MiB', blob: undefined }, 'it inflates past 256 MiB: not opened', true],
    [{ blob: { size: 0 } }, 'empty', false]]) {
    assert.deepEqual(entryWhy(entry(fields)), { why, problem }, why);
  }
});

test('the page\'s zip stores each file with its CRC and UTF-8 name', () => {
  assert.equal(crc32(Buffer.from('123456789')), 0xcbf43926);
  const zip = makeZip({ 'a/\u30b2.d88': Uint8Array.from([1, 2, 3]), b: new Uint8Array(0) }, new Date(2024, 0, 2, 3, 4, 6));
  const view = new DataView(zip.buffer);
  assert.equal(view.getUint32(0, true), 0x04034b50);
  assert.equal(view.getUint16(6, true), 0x0800);
  assert.equal(view.getUint32(14, true), crc32(Uint8Array.from([1, 2, 3])));
  assert.equal(Buffer.from(zip.subarray(30, 30 + view.getUint16(26, true))).toString(), 'a/\u30b2.d88');
  const end = zip.length - 22;
  assert.equal(view.getUint32(end, true), 0x06054b50);
  assert.equal(view.getUint16(end + 10, true), 2);
  assert.equal(view.getUint32(end + 16, true) + view.getUint32(end + 12, true), end);
});
