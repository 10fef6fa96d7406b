// SPDX-License-Identifier: MIT
// The page's reading of what the programs wrote, with no DOM: the module's tables of the
// game's disks and messages, d88cut's progress lines and messages, d88info's account,
// d88put's check; and the few plain words that tell a person the outcome and what to do
// next. Everything here is a function of its arguments, tested in Node.

// d88cut writes Shift_JIS.
const shiftJis = new TextDecoder('shift_jis');

export const bytesText = (count) => `${count.toLocaleString('en')} ${count === 1 ? 'byte' : 'bytes'}`;
export const plural = (count, one, many) => `${count.toLocaleString('en')} ${count === 1 ? one : many}`;
export const sentence = (text) => `${text[0].toUpperCase()}${text.slice(1)}`;
export const list = (words) => words.length < 2 ? words.join('')
  : `${words.slice(0, -1).join(', ')} and ${words[words.length - 1]}`;
// "disk 3", "disks 1 and 4", "disks 1 to 5": counted from 0, as d88info counts them.
export function diskRange(from, to) {
  return from === to ? `disk ${from}` : to === from + 1 ? `disks ${from} and ${to}` : `disks ${from} to ${to}`;
}

// A message's text as a pattern that takes what stands at each of its %s.
const pattern = (text) => new RegExp(`^${text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&').replaceAll('%s', '(.*)')}$`);
const rows = (table) => table.split('\n').filter((line) => line !== '').map((line) => line.split('\t'));

// The module's tables: WebDiskKinds (DiskNo., name, recognition message, its meaning,
// the plan's files) and WebMessages (the page's word, the message, its meaning).
export function readTables(kindsTable, messagesTable) {
  const kinds = rows(kindsTable).map(([number, name, message, meaning, files]) =>
    ({ number, name, files: files ? files.split(' ') : [], message: { word: 'recognised', kind: number, pattern: pattern(message), meaning } }));
  const messages = rows(messagesTable).map(([word, text, meaning]) => ({ word, pattern: pattern(text), meaning }));
  return { kinds, messages: messages.concat(kinds.map((kind) => kind.message)) };
}

// The name of the folder's record, which d88cut writes beside the files it cuts and
// d88put judges the files by.
export const RECORD_NAME = '.d88base';
// The page's words for d88put's -f.
export const FORCE_WORDS = 'Put it anyway';

// The parts of a message's value that names a file first: "CHR1A: RUNS; -f CHR1A" is
// CHR1A and RUNS; "OP2, OP1: RUNS; -f OP2" is OP2, OP1 and RUNS.
function namedParts(value) {
  const colon = value.indexOf(': ');
  const names = (colon < 0 ? value : value.slice(0, colon)).split(', ');
  let rest = colon < 0 ? '' : value.slice(colon + 2);
  const option = rest.lastIndexOf('; -f ');
  if (option >= 0) rest = rest.slice(0, option);
  return { name: names[0], other: names[1] || '', rest };
}
// "OP2 (OP1)" and "OP2 (-f OP2)": the name before the brackets.
const before = (value, mark) => (value.indexOf(mark) >= 0 ? value.slice(0, value.indexOf(mark)) : value);

// What each message says, in the page's words, given what stands at its %s (`v`, and
// `w` for a second one). Every message of d88cut's and d88put's has its words here.
const MESSAGE_WORDS = {
  open_failed: () => 'The image could not be opened.',
  unreadable_sectors: (v) => `${v}: some sectors could not be read; the file holds zeros in their place.`,
  write_failed: (v) => `${v}: the file could not be written.`,
  error_marked_sectors: (v) => `${v}: cut from sectors that the image marks with a read error; try the file before you trust it.`,
  image_read_failed: () => 'A read of the image failed before its end: the disks behind it were not seen.',
  run_read_failed: (v) => `${v}: a read of the image failed in its sectors, so it was not written.`,
  disk_read_failed: (v) => `The header of disk ${v} could not be read, so the disk was skipped.`,
  probe_read_failed: (v) => `Disk ${v}: a sector that tells which game disk it is could not be read, so the disk was skipped.`,
  standard_output_failed: () => 'd88cut could not write its output.',
  kept: (v, w) => `${v}: it held an edit not yet put back, so it was kept as ${w} before the new file took its name.`,
  record_damaged_cut: (v) => `The folder's record ${v} is damaged and was not used: each file that differs from the cut was kept beside it.`,
  wrong_size: (v) => `${v}: the file's size is not the size that d88cut cuts; nothing is written.`,
  file_unreadable: (v) => `${v}: the file could not be read; nothing is written.`,
  changed_outside_image: (v) => `${v}: changed bytes fall where the image has no sector to hold them; nothing is written.`,
  overlap_conflict: (v) => `${v}: these files share sectors and change one byte of them to different values; ` +
    'make them agree, or put one at a time. Nothing is written.',
  nothing_to_put: () => 'None of the files chosen is one that d88cut cuts from this image; nothing is written.',
  absent_files: (v) => `Not chosen, so kept as the image has them: ${v}.`,
  error_marked_kept: (v) => `${v}: put into records that the image marks with a read error; they keep their mark.`,
  image_not_written: () => 'After the problems above, the new image was not written.',
  new_image_write_failed: () => 'The new image could not be written.',
  stale: (v) => `${before(v, ' (-f ')}: older than the image (or as old), so taken as cut from an earlier image, and not put. ` +
    `If it is your edit, choose "${FORCE_WORDS}" beside it.`,
  over_kept: (v) => {
    const { name, other, rest } = namedParts(v);
    return `${name} changes bytes that ${other}, older than the image, keeps as the image has them (${rest}): nothing is written. ` +
      `Choose "${FORCE_WORDS}" beside ${name}, or choose the record ${RECORD_NAME} with the files.`;
  },
  not_regular: (v) => `${v}: not a plain file; nothing is written.`,
  on_structure: (v) => `${v}: this changed byte lies on a disk's or a record's header, which the image needs; undo that change. Nothing is written.`,
  no_disk: () => 'No disk of this image is a game disk, so there is nothing to put back into; the disks above say why.',
  through: (v) => {
    const name = before(v, ' (');
    const other = v.slice(name.length + 2, -1);
    return `${name}: ${other}'s edit changes bytes that ${name} shares with it, so the new image's ${name} differs from this file.`;
  },
  absent_disk: (v) => `${v}: the image holds no such disk, so these files are not put.`,
  near_name: (v) => `${v}: a name close to one of the game's files; renamed as the arrow shows, it would be put.`,
  untimed: () => 'The image has no time of its own: every file that differs is put.',
  forced_not_planned: (v) => `"${FORCE_WORDS}" named ${v}, which is no file of the game; nothing is written.`,
  forced_near: (v, w) => `"${FORCE_WORDS}" named ${v}, which is no file of the game (${w} is close to it); nothing is written.`,
  base_conflict: (v) => {
    const { name, rest } = namedParts(v);
    return `${name}: both this file and the image changed these bytes since the record (${rest}: as cut, in the image, ` +
      `in your file): nothing is written. Choose "${FORCE_WORDS}" beside ${name} to put yours, or give your file the image's bytes.`;
  },
  forced_over: (v) => {
    const { name, rest } = namedParts(v);
    return `${name}: put anyway, as chosen: its bytes replace bytes that the image changed since the record was made (${rest}).`;
  },
  forced_undoes: (v) => {
    const { name, other } = namedParts(v);
    return `${name}: put anyway, as chosen: its bytes go in where ${other} keeps the image's bytes, which may be a later edit.`;
  },
  no_record: (v) => `No folder's record (${v}) came with the files: each was judged by its time.`,
  record_damaged: (v) => `The folder's record ${v} chosen with the files is damaged and was not used: each file was judged by its time.`,
  taken_as: (v, w) => `The first disk was taken as the ${v} (game disk ${w}).`,
  followed_disk_no: (v, w) => `The first disk was taken as game disk ${v}, as the record ${w} says the files were cut.`,
  not_looked_at: (v, w) => `${v}: not put: the first disk was taken as game disk ${w}, and no other disk is read.`,
  new_image_is_input: (v) => `${v}: the new image would replace one of the files being put back; nothing is written.`,
  record_not_updated: (v) => `The new image was written, but the record ${v} could not be updated.`,
};

// The page's words for the message of the page's word `word`, a function of what stands
// at its %s; undefined for none.
export const messageWords = (word) => MESSAGE_WORDS[word];

// A message's meaning: a recognition under a DiskNo. says that the disk was taken as
// chosen, never that it was recognised.
export function meaningOf(known, value, kinds, diskNo, second) {
  if (known.word === 'recognised') {
    const kind = kinds.find((one) => one.number === known.kind);
    return diskNo ? `Taken as the ${kind.name}, as chosen.` : `The ${kind.name} was recognised.`;
  }
  const words = MESSAGE_WORDS[known.word];
  return words ? words(value, second) : `${value !== undefined ? `${value}: ` : ''}${known.meaning}.`;
}

export const decodeLine = (line) => shiftJis.decode(line.bytes).replace(/\r?\n$/, '');

// Each message on standard error (and d88cut's on standard output) with its meaning.
export function readMessages(lines, tables, diskNo) {
  return lines.map((line) => {
    const message = decodeLine(line);
    for (const known of tables.messages) {
      const match = known.pattern.exec(message);
      if (match) return { message, known, value: match[1], meaning: meaningOf(known, match[1], tables.kinds, diskNo, match[2]) };
    }
    return { message, known: null, value: undefined, meaning: '' };
  });
}

// Why a cut that d88cut started left no file, by the message that says so.
const FAILED_WORDS = { write_failed: 'the file could not be written', run_read_failed: 'a read of the image failed in its sectors' };

// d88cut's output: a progress line "cutting ... NAME" starts a cut of NAME, and a
// message about NAME belongs to its latest cut. The messages are every other line.
export function readCut(result, tables, diskNo) {
  const cuts = [];
  const latest = new Map();
  const shown = [];
  for (const line of result.lines) {
    const progress = line.stream === 'out' && /^cutting \.\.\. (.*)$/.exec(decodeLine(line));
    if (progress) {
      const cut = { name: progress[1], marks: new Set(), failed: false };
      cuts.push(cut);
      latest.set(cut.name, cut);
      continue;
    }
    const said = readMessages([line], tables, diskNo)[0];
    shown.push(said);
    const { known, value } = said;
    const cut = known && value !== undefined ? latest.get(value) : undefined;
    if (!cut) continue;
    if (known.word === 'unreadable_sectors') cut.marks.add('read only in part');
    if (known.word === 'error_marked_sectors') cut.marks.add('from error-marked sectors');
    if (FAILED_WORDS[known.word]) cut.failed = FAILED_WORDS[known.word];
  }
  return { cuts, shown };
}

// Why d88cut skips a disk, in plain words; the first disk, when no DiskNo. is chosen,
// gets the next step.
const SKIP_WORDS = {
  no_probe_matched: 'not a game disk: no game disk was found on it',
  bad_kind_byte: 'a map disk whose number names no game disk',
  read_error: 'skipped: a sector that tells which game disk it is could not be read',
  not_first_disk: 'not read: the game disk chosen is the first disk only',
};
const FILE_WORDS = {
  first_sector_missing: 'its first sector is not on the disk',
  first_sector_short: 'its first sector is shorter than its record says',
  read_error: 'a read of the image failed in its sectors',
  sector_missing: 'sectors missing',
  sector_short: 'sectors short',
};
const HEADER_WORDS = {
  media_type: 'an unknown media type',
  write_protect: 'an unknown write-protect byte',
  size_below_header: 'a disk size smaller than its header',
  size_beyond_floppy: 'a disk size larger than any floppy',
  no_track_inside: 'no track inside the disk',
  track_table: 'a track table whose entries point into the header or past the disk',
  first_track: 'a first track that does not start where the header ends',
  first_record: 'a first record whose size is none that a disk holds',
};
export const TRY_DISKNO = 'if you know which game disk it is, choose it under "Which game disk the first disk is"';

// One disk's verdict at a glance; with a DiskNo. (a kind of the module's table), the
// first disk is taken as that game disk and no other disk is read.
export function verdictOf(disk, kind) {
  if (kind) {
    return disk.index === 0
      ? { extracts: true, text: `taken as the ${kind.name}, as chosen, whatever its signatures say` }
      : { extracts: false, text: SKIP_WORDS.not_first_disk };
  }
  const verdict = disk.verdict || {};
  if (verdict.action === 'extract') return { extracts: true, text: `recognised as the ${verdict.kind_name}` };
  let text = SKIP_WORDS[verdict.reason] || 'skipped: d88info\'s full report tells why';
  if (disk.index === 0 && verdict.reason !== 'not_first_disk' && (disk.implausible || []).length === 0) text += `; ${TRY_DISKNO}`;
  else if (disk.index > 0 && verdict.reason === 'no_probe_matched') text += ' (the game disk can be chosen for the first disk only)';
  return { extracts: false, text, skipped: verdict.reason !== 'not_first_disk' };
}

// A disk's name as the worker took it from the programs (shownName), else the name
// the account gives.
export const diskName = (disk) => disk.shownName ?? disk.name ?? '';

export function diskNotes(disk) {
  const notes = [];
  if (disk.implausible && disk.implausible.length > 0) {
    notes.push(`its header shows ${list(disk.implausible.map((word) => HEADER_WORDS[word] || 'a field that no D88 writer sets'))}`);
  }
  if (disk.truncated_by > 0) notes.push(`the file ends ${bytesText(disk.truncated_by)} before the disk does`);
  return notes;
}

// The disks as lines at a glance: a run of disks with the same verdict is one line.
export function diskLines(account, kind) {
  const lines = [];
  for (const disk of account.disks) {
    const verdict = verdictOf(disk, kind);
    const name = verdict.extracts || !kind ? diskName(disk) : '';
    const notes = diskNotes(disk).join('; ');
    const last = lines[lines.length - 1];
    if (last && last.name === name && last.text === verdict.text && last.notes === notes) last.to = disk.index;
    else lines.push({ from: disk.index, to: disk.index, name, notes, ...verdict });
  }
  return lines;
}

// The planned files, each with its disk: from d88info's account of the disks it takes,
// or with a DiskNo. the plan of that game disk on the first disk. Each written one is
// paired with d88cut's cut of it. Where several disks yield one name, the account says
// which disk's cut remains; an account without that word leaves it to the last cut
// that was written.
export function planRows(account, kind, cuts) {
  let planned;
  if (kind) {
    const first = account.disks[0];
    const same = first && first.verdict && first.verdict.action === 'extract' && String(first.verdict.kind) === kind.number;
    planned = same ? first.files.map((file) => ({ disk: 0, ...file }))
      : kind.files.map((name) => ({ disk: 0, name, outcome: null }));
  } else {
    planned = account.disks.filter((disk) => disk.verdict && disk.verdict.action === 'extract')
      .flatMap((disk) => disk.files.map((file) => ({ disk: disk.index, ...file })));
  }
  const waiting = new Map();
  for (const cut of cuts) {
    if (!waiting.has(cut.name)) waiting.set(cut.name, []);
    waiting.get(cut.name).push(cut);
  }
  const rows = planned.map((file) => {
    const row = { name: file.name, disk: file.disk, cut: null, reason: '', remains: file.remains, partial: file.outcome === 'partial' };
    const queued = waiting.get(file.name) || [];
    if (file.outcome !== 'not_written' && queued.length > 0) row.cut = queued.shift();
    else row.reason = file.outcome === 'not_written' ? FILE_WORDS[file.reason] || 'its sectors are not all on the disk'
      : kind ? 'its first sector is not on the disk, or shorter than its record says' : 'd88cut did not cut it';
    return row;
  });
  for (const [name, left] of waiting) {
    for (const cut of left) rows.push({ name, disk: null, cut, reason: '' });
  }
  const survivor = new Map();
  for (const row of rows) {
    if (row.cut && !row.cut.failed && (row.remains === undefined ? true : row.remains)) survivor.set(row.name, row);
  }
  for (const row of rows) {
    if (!row.cut) row.outcome = 'not_written';
    else if (row.cut.failed) { row.outcome = 'not_written'; row.reason = row.cut.failed; }
    else if (survivor.get(row.name) === row) row.outcome = 'written';
    else { row.outcome = 'replaced'; row.reason = `replaced by the ${row.name} of disk ${survivor.has(row.name) ? survivor.get(row.name).disk : '?'}`; }
  }
  return rows;
}

// The outcome of one image's cut: the long message of its section, and whether it is a
// problem, in the few words of the summary. An image that wrote no file, skipped a
// disk, or holds a file not written in full is a problem.
export function cutOutcome({ account, rows, kind, status }) {
  const written = rows.filter((row) => row.outcome === 'written');
  const notWritten = [...new Set(rows.filter((row) => row.outcome === 'not_written').map((row) => row.name))];
  const partial = written.filter((row) => row.cut.marks.has('read only in part') || row.partial).length;
  const marked = written.filter((row) => row.cut.marks.size > 0).length;
  const taken = account.disks.filter((disk) => disk.verdict && disk.verdict.action === 'extract').length;
  const skips = kind ? [] : diskLines(account, null).filter((line) => line.skipped);
  const short = [];
  let summary = written.length > 0 ? `${plural(written.length, 'file', 'files')} written` : 'no file was written';
  if (marked > 0) summary += `, ${marked} of them marked below`;
  if (notWritten.length > 0) {
    summary += `; not written: ${list(notWritten)}`;
    short.push(`${plural(notWritten.length, 'file', 'files')} not written`);
  }
  if (partial > 0) short.push(`${plural(partial, 'file', 'files')} read in part`);
  if (!kind && taken === 0) {
    summary += `: no game disk found; ${account.disks.length > 0 && (account.disks[0].implausible || []).length === 0
      ? TRY_DISKNO : 'd88info\'s full report tells why'}`;
    short.unshift('no game disk found');
  } else if (skips.length > 0) {
    const count = skips.reduce((sum, line) => sum + line.to - line.from + 1, 0);
    const one = count === 1 && `${diskRange(skips[0].from, skips[0].to)} is not a game disk`;
    const many = skips.length === 1 ? `${diskRange(skips[0].from, skips[0].to)} are not game disks`
      : `disks ${list(skips.map((line) => (line.from === line.to ? `${line.from}` : `${line.from} to ${line.to}`)))} are not game disks`;
    summary += `; ${one || many}`;
    short.push(one || (skips.length > 2 ? `${count} disks are not game disks` : many));
  }
  if (kind && written.length === 0 && rows.length === 0) summary += ': the first disk holds no file of that game disk';
  if (account.more_disks_unread) {
    summary += '; only the first 64 disks were read';
    short.push('only the first 64 disks read');
  }
  if (kind) summary = `The first disk was taken as the ${kind.name}, as chosen, and no other disk was read: ${summary}`;
  if (status !== 0) {
    summary += `; d88cut ended with exit status ${status}, see its messages`;
    short.push(`d88cut ended with status ${status}`);
  }
  if (written.length === 0 && short.length === 0) short.push('no file written');
  return { message: `${sentence(summary)}${summary.endsWith('.') ? '' : '.'}`, problem: short.length > 0, short: short.join('; '), written: written.length };
}

// Why a file is no D88 image, and what to do: a name that says another disk-image
// format gets "convert it to D88".
const OTHER_FORMATS = /\.(2d|2dd|2hd|d68|d98|dsk|fdi|fdd|hdm|xdf|dim|tfd|nfd|imd|td0|img|ima)$/i;
export function notImageWhy(name, size) {
  if (size === 0) return { message: 'The file is empty: there is no image in it.', short: 'empty file' };
  const format = OTHER_FORMATS.exec(name);
  return format
    ? { message: `This file is not a D88 image: its name says ${format[1].toUpperCase()}, another disk-image format; convert it to D88 and choose it again.`,
      short: 'not a D88 image: convert it to D88' }
    : { message: 'This file is not a D88 image; d88info\'s full report below tells why. If it is a disk image of another format, convert it to D88.',
      short: 'not a D88 image' };
}

// The new image is named after the image (a zip's entry by its base name), its
// extension kept: GAME.D77 gives GAME-patched.D77, a name without one gets .d88.
// A name that is a patched one already is counted on, never doubled: game-patched.d88
// gives game-patched-2.d88, and that game-patched-3.d88.
export function patchedName(name) {
  const base = name.replace(/^.*\//, '');
  const match = /^(.+?)(\.[^.]*)?$/.exec(base);
  if (!match) return 'image-patched.d88';
  const again = /^(.*-patched)(?:-(\d+))?$/.exec(match[1]);
  const stem = again ? `${again[1]}-${again[2] ? Number(again[2]) + 1 : 2}` : `${match[1]}-patched`;
  return `${stem}${match[2] || '.d88'}`;
}

// d88put's -n listing, one line per planned file: "STATE ... NAME (DETAIL)".
export function readListing(result) {
  return result.lines.filter((line) => line.stream === 'out').map(decodeLine)
    .map((line) => /^(\w+) \.\.\. (\S+)(?: \((.*)\))?$/.exec(line)).filter(Boolean)
    .map(([line, state, name, detail]) => ({ line, state, name, detail: detail || '' }));
}

// The reason of d88put -n's refusal of a file that both it and the image changed since
// the folder's record was made.
const BASE_CONFLICT_DETAIL = 'bytes that the image too changed since they were cut here';

// Whether a row of the check may be put all the same (d88put's -f): a file taken as cut
// from an earlier image by its time, or one whose bytes the image too changed since the
// record.
export const mayForce = (row) => row.state === 'stale' || (row.state === 'refused' && row.detail === BASE_CONFLICT_DETAIL);

// One row of the check in plain words; `forced` when it was put anyway, as chosen.
export function checkWords(row, forced) {
  const count = /^(\d+) bytes?$/.exec(row.detail);
  const anyway = forced ? ', put anyway, as you chose' : '';
  if (row.state === 'changed' && count) return `changed: ${bytesText(Number(count[1]))} ${count[1] === '1' ? 'differs' : 'differ'}${anyway}`;
  if (row.state === 'absent') return 'not chosen: the image keeps it';
  if (row.state === 'stale') {
    return `not put: the file is older than the image (or as old), so taken as cut from an earlier one; if it is your edit, choose "${FORCE_WORDS}"`;
  }
  if (row.state === 'refused' && row.detail === BASE_CONFLICT_DETAIL) {
    return `refused: both this file and the image changed bytes since the record (see the messages); to put yours, choose "${FORCE_WORDS}"`;
  }
  if (row.state === 'refused') return `refused: ${row.detail}`;
  const through = /^(\d+) bytes?, through (\S+)$/.exec(row.detail);
  if (row.state === 'changed' && through) return `changed through ${through[2]}'s edit: ${bytesText(Number(through[1]))} it shares with ${through[2]}`;
  return `${row.state}${row.detail ? ` (${row.detail})` : ''}`;
}

// How d88put judges a file of the check: by the folder's record when the record holds
// the file, cut under the DiskNo. of the put, else by its time. `record` is the record
// chosen with the files as the module read it (null for none), `diskNo` the put's.
export function judgedBy(row, record, diskNo) {
  if (row.state === 'absent') return '';
  return record && record.state === 'valid' && record.entries.get(row.name) === diskNo ? 'record' : 'time';
}

// The DiskNo. of a put: the one chosen, else the one the record holds every file was cut
// under (d88put follows it), else none (0).
export const putDiskNo = (kind, record) => (kind ? Number(kind.number) : record && record.state === 'valid' ? record.diskNo : 0);

// The name that a chosen file should have, when its name is close to a planned one:
// "CHR1A (1)", "chr1a", "OP1.bin" are CHR1A, CHR1A and OP1.
export function nearName(name, planned) {
  if (planned.includes(name)) return null;
  const bare = name.replace(/\.[A-Za-z0-9]{1,4}$/, '').replace(/\s*\(\d+\)$/, '').replace(/\.[A-Za-z0-9]{1,4}$/, '').trim().toUpperCase();
  return planned.includes(bare) ? bare : null;
}

// The chosen files that d88put leaves out (`listed` the names it checked, `planned` the
// names of the plans of the disks cut), each with why: a near name with its right name,
// a file of another game disk's plan, any other file.
export function leftOut(names, listed, planned, kinds, kind) {
  const everyPlan = new Set(kinds.flatMap((one) => one.files));
  const where = kind ? `the files of the ${kind.name}` : 'the files of this image\'s game disks';
  return names.filter((name) => !listed.has(name)).map((name) => {
    const near = nearName(name, planned);
    if (near) return { name, why: `named ${name}: rename it ${near} to put it back` };
    return { name, why: everyPlan.has(name) ? `not in ${where}` : 'not a file of the game' };
  });
}

// The outcome of a put: the counts in plain words, none of them zero.
export function putCounts(listing) {
  const count = (state) => listing.filter((row) => row.state === state).length;
  const changed = count('changed');
  return [changed ? `${plural(changed, 'file', 'files')} changed` : 'no file changed',
    count('unchanged') ? `${count('unchanged')} unchanged` : '',
    count('absent') ? `${count('absent')} not chosen` : '',
    count('stale') ? `${count('stale')} older than the image, not put` : ''].filter(Boolean).join(', ');
}

// The names of every plan, for files dropped anywhere on the page: such a file is an
// edited file, not an image.
export const isPlannedName = (name, kinds) => kinds.some((kind) => kind.files.includes(name));

// Over this size a file is not read unless it is an archive: the largest images, 64
// disks of the largest kind, are about 80 MiB. An archive is read up to ARCHIVE_FILE_LIMIT.
export const SIZE_LIMIT = 128 * 1024 * 1024;
export const ARCHIVE_FILE_LIMIT = 1024 * 1024 * 1024;
export const MiB = 1048576;
// The archive reader's limit on one entry's inflated bytes.
const ENTRY_LIMIT = 256 * MiB;

// An archive entry's name as the programs show it (the archive reader's listing gives
// it, escaped by the programs' one rule), with "…" where the stored name was cut.
export const entryName = ({ shown, nameCut }) => (nameCut ? `${shown}…` : shown);

// "a zip archive", "an LZH archive", "an IMD disk image".
export const withArticle = (word) => `${/^(?:[aeiou]|LZH|IMD|HFE|SCP|MFI|FDI|NFD|xz)/.test(word) ? 'an' : 'a'} ${word}`;

// A path as a place inside a zip: its parts parted by '/', none of them empty, "." or
// "..", no drive and no leading separator; such a part is named "_" instead, a drive's
// colon is "_". "../x" is "_/x", "/etc/x" is "etc/x", "C:\\x" is "C_/x".
export function safePath(path) {
  const parts = path.split(/[\\/]+/).filter((part) => part !== '' && part !== '.')
    .map((part) => (part === '..' ? '_' : part.replace(/:/g, '_')));
  return parts.length > 0 ? parts.join('/') : '_';
}

// Why an archive's entry was not handed over as an image, and whether that is a
// problem (the entry is damaged or could not be read), from the archive reader's
// listing and extraction of it. null for an entry handed over.
export function entryWhy(entry) {
  if (entry.nameKind !== '' || entry.kind) return { why: `${withArticle(entry.nameKind || entry.kind)} inside the archive: not opened`, problem: false };
  if (entry.state === 'encrypted') return { why: 'encrypted: not read; extract it with its password, then choose the image here', problem: true };
  if (entry.state === 'unknown_method') return { why: `compressed by ${entry.method}, which the page does not read`, problem: true };
  if (entry.state === 'too_large') {
    return { why: `declared as ${bytesText(entry.size)}, over the ${ENTRY_LIMIT / MiB} MiB limit: not opened`, problem: true };
  }
  if (entry.state === 'cut_off') return { why: 'corrupt: its data runs past the end of the file', problem: true };
  if (/inflates past/.test(entry.damage)) return { why: `${entry.damage}: not opened`, problem: true };
  if (entry.damage) return { why: `corrupt: ${entry.damage}`, problem: true };
  if (!entry.blob) return { why: 'could not be read', problem: true };
  if (entry.blob.size === 0) return { why: 'empty', problem: false };
  return null;
}

// What the archive's listing says of the archive as a whole, as sentences.
export function listingNotes(archive) {
  const notes = [];
  if (archive.recovered) notes.push('Its central directory is missing or cut off: the entries were read from their local headers.');
  if (archive.cutShort) notes.push('The file ends inside an entry, so it was cut short (a download that broke off?): download it again.');
  if (archive.limitReached) notes.push('Its entries inflate past 1 GiB together: the rest were not read.');
  if (archive.gzipDamaged) notes.push('Its compressed stream does not match its CRC or size.');
  return notes;
}

// A file of a kind told by name: an archive the page does not read, or another
// disk-image format.
export function otherKindWhy(kind) {
  return { message: `This file is not a D88 image: it is ${withArticle(kind.name)}; ${kind.advice}, and choose the result here.`,
    short: `${withArticle(kind.name)}: ${kind.advice}` };
}
